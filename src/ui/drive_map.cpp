/*
 * Maps the six drive numbers to root folders. FixedDriveMap keeps roots and ready flags in arrays
 * indexed by drive number, and every accessor goes through inRange. The free functions convert
 * between drive letters, drive-relative directories and full folders. placeOnDrives resolves the
 * folder and each root with weakly_canonical, then uses directoryBelow to find which roots hold
 * the folder.
 */
#include "ui/drive_map.h"

#include <filesystem>
#include <system_error>

#include "base/ascii.h"

namespace {

// Out-of-range numbers make the accessors return empty or false, or do nothing.
bool inRange(int drive) { return drive >= 0 && drive < driveCount; }

// The path with links, "." and ".." resolved as far as it exists, without a
// trailing "/" (unless it is "/").
std::string resolvedFolder(const std::string& folder) {
    std::error_code error;
    // The error_code overload reports failure instead of throwing; on failure the unresolved
    // folder is used.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, error);
    return withoutTrailingSlashes(error ? folder : resolved.string());
}

// The part of folder below root ("/" for the root itself), or empty when the
// root does not hold the folder.
std::string directoryBelow(const std::string& root, const std::string& folder) {
    // A root of "/" holds every absolute folder; the whole folder becomes the directory, ending in
    // "/".
    if (root == "/") return folder.back() == '/' ? folder : folder + "/";
    if (folder == root) return "/";
    // The '/' check keeps root "/data" from holding "/database". Root "/data" with folder
    // "/data/sales" gives "/sales/".
    if (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 && folder[root.size()] == '/') {
        return folder.substr(root.size()) + "/";
    }
    return {};
}

}  // namespace

FixedDriveMap FixedDriveMap::rootOnly() {
    FixedDriveMap map;
    // Drive number 2 is C.
    map.setRoot(2, "/");
    return map;
}

std::string FixedDriveMap::rootFolder(int drive) const {
    return inRange(drive) ? roots_[static_cast<std::size_t>(drive)] : std::string();
}

bool FixedDriveMap::isReady(int drive) const {
    // A drive with no root counts as not ready, whatever its flag says.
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
    // Only the first character counts: "c" gives 2, while "G:" gives 6, which is out of range and
    // becomes -1.
    const char letter = asciiUpper(drive.front());
    const int number = letter - 'A';
    return inRange(number) ? number : -1;
}

std::string driveFolder(const DriveMap& map, int drive, std::string_view directory) {
    std::string root = map.rootFolder(drive);
    if (root.empty()) return root;
    // Root "/home/u" with directory "DATA/" gives "/home/u/DATA/".
    if (root == "/") root.clear();  // the directory brings its own leading "/"
    if (directory.empty() || directory.front() != '/') root += '/';
    root += directory;
    return root;
}

DrivePlace placeOnDrives(const DriveMap& map, const std::string& folder) {
    constexpr int driveC = 2;
    const std::string resolved = resolvedFolder(folder);
    DrivePlace place{"C:", "/"};
    // An empty or relative folder gets the default place, C and "/".
    if (resolved.empty() || resolved.front() != '/') return place;
    std::size_t longest = 0;
    for (int drive = 0; drive < driveCount; ++drive) {
        const std::string root = map.rootFolder(drive);
        if (root.empty()) continue;
        const std::string resolvedRoot = resolvedFolder(root);
        const std::string directory = directoryBelow(resolvedRoot, resolved);
        if (directory.empty()) continue;
        // C wins at once, even when another drive's root is longer.
        if (drive == driveC) return {"C:", directory};
        // The strict comparison keeps the lower drive letter when two roots have the same length.
        if (resolvedRoot.size() > longest) {
            longest = resolvedRoot.size();
            place = {std::string(1, static_cast<char>('A' + drive)) + ":", directory};
        }
    }
    return place;
}
