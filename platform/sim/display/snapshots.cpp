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

// A numbered dialog picture as DialogSnapshots names them: NNN-<stem>.png.
bool IsNumberedPicture(const std::string& file) {
    if (file.size() < 9 || file.compare(file.size() - 4, 4, ".png") != 0 || file[3] != '-')
        return false;
    for (int i = 0; i < 3; ++i)
        if (file[static_cast<std::size_t>(i)] < '0' || file[static_cast<std::size_t>(i)] > '9')
            return false;
    const std::string stem = file.substr(4, file.size() - 8);
    return !stem.empty() && SnapshotFileStem(stem) == stem;
}

// An older run's numbered pictures go, so that a new run's series stands alone (a run
// with fewer dialogs would otherwise leave the older run's later pictures behind). Other
// files (the robot's named snapshots, anything else) stay.
void RemoveOlderRun(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> older;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && IsNumberedPicture(it->path().filename().string()))
            older.push_back(it->path());
    for (const fs::path& file : older)
        if (!fs::remove(file, ec) || ec)
            throw std::runtime_error("cannot remove the older snapshot '" + file.string() +
                                     "': " + (ec ? ec.message() : "it stays"));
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
    RemoveOlderRun(folder_);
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
    // The picture is named after what is on the screen now: of the dialogs that came up,
    // the one highest in the z-order among those still shown. A dialog inside another
    // window (a page's button bar) is part of that window's picture, and one hidden again
    // or gone was never seen; when none is left there is nothing new to picture.
    const Pending* shown = nullptr;
    for (HWND h = ::GetWindow(::GetDesktopWindow(), GW_CHILD); h && !shown;
         h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(h))
            continue;
        for (const Pending& p : pending)
            if (p.dialog == h && !(::GetWindowLongA(h, GWL_STYLE) & WS_CHILD))
                shown = &p;
    }
    if (!shown)
        return;
    char number[16];
    std::snprintf(number, sizeof number, "%03d-", ++count_);
    const fs::path file = folder_ / (number + SnapshotFileStem(shown->name) + ".png");
    screen::WritePng(screen::Capture(), file);
    written_.push_back(file);
}

} // namespace sim::display
