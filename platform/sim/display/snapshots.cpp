#include "sim/display/snapshots.h"

#include "sim/screen.h"
#include "sim/user.h"

#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace sim::display {
namespace {

bool StemCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

void MakeFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder))
        throw std::runtime_error("cannot make the snapshot folder '" + folder.string() +
                                 "': " + (ec ? ec.message() : "it is not a folder"));
}

} // namespace

std::string SnapshotFileStem(const std::string& name) {
    std::string stem;
    for (char c : name)
        stem += StemCharacter(c) ? c : '_';
    if (stem.empty() || stem[0] == '.')
        stem.insert(stem.begin(), '_');
    return stem;
}

bool WriteSnapshot(const fs::path& folder, const std::string& name, std::string& why) {
    if (name.empty() || SnapshotFileStem(name) != name) {
        why = "\"" + name +
              "\" cannot name a snapshot (letters, digits, '-', '_' and '.', not first)";
        return false;
    }
    try {
        if (!folder.empty())
            MakeFolder(folder);
        screen::PaintPending();
        screen::WritePng(folder / (name + ".png"));
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
    return true;
}

DialogSnapshots::DialogSnapshots(fs::path folder) : folder_(std::move(folder)) {
    MakeFolder(folder_);
    token_ = user::AddDialogObserver([this](HWND dialog, const std::string& name) {
        pending_.push_back({dialog, name});
    });
}

DialogSnapshots::~DialogSnapshots() {
    user::RemoveDialogObserver(token_);
}

void DialogSnapshots::TakePending() {
    if (pending_.empty())
        return;
    std::vector<Pending> pending;
    pending.swap(pending_);
    screen::PaintPending();
    bool captured = false;
    screen::Pixels pixels;
    for (const Pending& p : pending) {
        // A dialog inside another window (a page's button bar) is part of that window's
        // picture, not one of its own.
        if (!::IsWindow(p.dialog) || (::GetWindowLongA(p.dialog, GWL_STYLE) & WS_CHILD))
            continue;
        if (!captured) {
            pixels = screen::Capture();
            captured = true;
        }
        char number[16];
        std::snprintf(number, sizeof number, "%03d-", ++count_);
        const fs::path file = folder_ / (number + SnapshotFileStem(p.name) + ".png");
        screen::WritePng(pixels, file);
        written_.push_back(file);
    }
}

} // namespace sim::display
