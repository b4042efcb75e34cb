// Snapshots: PNG pictures of the simulated screen, taken when dialogs come up and when a
// robot asks for one.
//
// A dialog is not painted when the window system says it has come up (sim/user.h,
// AddDialogObserver); its picture is taken the next time the program waits for input,
// after sim::screen::PaintPending(), when it shows everything it will show. The owner
// of a DialogSnapshots calls TakePending() at that moment (wnsetup's input source does).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "win32/win32.h"

namespace sim::display {

// A name a snapshot file may have: letters, digits, '-', '_' and '.', not starting with
// a dot. Anything else is replaced by '_' (a dialog named by a resource string).
std::string SnapshotFileStem(const std::string& name);

// Writes the screen as FOLDER/NAME.png after sending pending paints. `name` must be a
// file stem as above (no folders): otherwise, or when the file cannot be written, false
// with the reason.
bool WriteSnapshot(const std::filesystem::path& folder, const std::string& name, std::string& why);

class DialogSnapshots {
public:
    // Watches for dialogs; the folder is created when it does not exist, and an older
    // run's numbered pictures in it (NNN-<stem>.png) are removed, other files kept. Throws
    // std::runtime_error naming the folder or file when it cannot be made or removed.
    explicit DialogSnapshots(std::filesystem::path folder);
    ~DialogSnapshots();
    DialogSnapshots(const DialogSnapshots&) = delete;
    DialogSnapshots& operator=(const DialogSnapshots&) = delete;

    // Writes one picture NNN-<template id or msgbox>.png when dialogs came up since the
    // last call, named after the one of them on top of those still shown (NNN counts from
    // 001). Dialogs that have gone or hidden again before the program waited were never
    // seen and get no picture. Throws std::runtime_error naming the file when it cannot be
    // written.
    void TakePending();

    bool HasPending() const { return !pending_.empty(); }
    const std::filesystem::path& folder() const { return folder_; }
    const std::vector<std::filesystem::path>& written() const { return written_; }

private:
    struct Pending {
        HWND dialog;
        std::string name;
    };
    std::filesystem::path folder_;
    int token_ = 0;
    int count_ = 0;
    std::vector<Pending> pending_;
    std::vector<std::filesystem::path> written_;
};

} // namespace sim::display
