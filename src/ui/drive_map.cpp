#include "ui/drive_map.h"

namespace {

bool inRange(int drive) { return drive >= 0 && drive < driveCount; }

}  // namespace

FixedDriveMap FixedDriveMap::rootOnly() {
    FixedDriveMap map;
    map.setRoot(2, "/");
    return map;
}

std::string FixedDriveMap::rootFolder(int drive) const {
    return inRange(drive) ? roots_[static_cast<std::size_t>(drive)] : std::string();
}

bool FixedDriveMap::isReady(int drive) const {
    return inRange(drive) && !roots_[static_cast<std::size_t>(drive)].empty() &&
           ready_[static_cast<std::size_t>(drive)];
}

void FixedDriveMap::setRoot(int drive, std::string_view folder) {
    if (inRange(drive)) roots_[static_cast<std::size_t>(drive)] = withoutTrailingSlashes(folder);
}

void FixedDriveMap::setReady(int drive, bool ready) {
    if (inRange(drive)) ready_[static_cast<std::size_t>(drive)] = ready;
}

std::string withoutTrailingSlashes(std::string_view folder) {
    std::string result(folder);
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

int driveNumber(std::string_view drive) {
    if (drive.empty()) return -1;
    char letter = drive.front();
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    const int number = letter - 'A';
    return inRange(number) ? number : -1;
}

std::string driveFolder(const DriveMap& map, int drive, std::string_view directory) {
    std::string root = map.rootFolder(drive);
    if (root.empty()) return root;
    if (root == "/") root.clear();  // the directory brings its own leading "/"
    if (directory.empty() || directory.front() != '/') root += '/';
    root += directory;
    return root;
}
