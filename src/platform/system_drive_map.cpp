/*
 * Resolves drive numbers to folders: a TABULON_DRIVE_<letter> variable wins, otherwise drives 0
 * and 1 take the first and second mounted medium, 2 is "/" and 3 the home folder. mountedMedia
 * scans each media folder in its given order, keeps the subfolders that pass the mount test and
 * sorts each folder's hits by name before appending them. isReady builds on rootFolder and adds
 * the mount test for drives 0 and 1 only. isMountPoint reads /proc/self/mountinfo and falls back
 * to comparing stat device numbers. Nothing is cached, so each call sees the file system as it is
 * now.
 */
#include "platform/system_drive_map.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Mount points in /proc/self/mountinfo write blanks, tabs, newlines and
// backslashes as three octal digits after a backslash.
std::string unescapeMountPath(const std::string& text) {
    // A backslash not followed by three octal digits is copied unchanged; "\040" gives 0*64 + 4*8
    // + 0 = 32, a blank.
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && octal(text[i + 1]) && octal(text[i + 2]) && octal(text[i + 3])) {
            result += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            result += text[i];
        }
    }
    return result;
}

// 1 when the folder is listed as a mount point, 0 when not, -1 when the
// table cannot be read.
int listedAsMountPoint(const std::string& canonical) {
    // -1 lets isMountPoint fall back to the stat test when the table cannot be opened.
    std::ifstream mounts("/proc/self/mountinfo");
    if (!mounts) return -1;
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        // The mount point is the fifth field of a mountinfo line; lines with fewer fields are
        // skipped.
        if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
        // Compared after unescaping, so a mount point whose name holds a blank still matches the
        // canonical path.
        if (unescapeMountPath(mountPoint) == canonical) return 1;
    }
    return 0;
}

// USER is tried before LOGNAME and empty values are skipped; then the password entry of the real
// user ID is used, and an empty name is returned when all of these fail.
std::string userName(const EnvironmentLookup& environment) {
    for (const char* variable : {"USER", "LOGNAME"}) {
        if (const auto value = environment(variable); value && !value->empty()) return *value;
    }
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name) return entry->pw_name;
    return {};
}

std::vector<std::string> defaultMediaFolders(const EnvironmentLookup& environment) {
    const std::string user = userName(environment);
    // Without a user name there are no media folders, so drives 0 and 1 stay empty unless their
    // variables are set.
    if (user.empty()) return {};
    return {"/media/" + user, "/run/media/" + user};
}

bool isFolder(const std::string& path) {
    std::error_code error;
    // The error_code form gives false for a missing or unreadable path instead of throwing.
    return fs::is_directory(path, error);
}

}  // namespace

bool isMountPoint(const std::string& folder) {
    std::error_code error;
    // Resolving links and ".." makes the path comparable with the absolute mount points; a missing
    // folder sets error and gives false.
    const fs::path canonical = fs::canonical(folder, error);
    if (error || !fs::is_directory(canonical, error)) return false;
    const int listed = listedAsMountPoint(canonical.string());
    if (listed >= 0) return listed == 1;
    // Without the mount table: a folder on another device than its parent,
    // or the root itself, is where a file system is mounted.
    struct stat self {};
    struct stat parent {};
    if (stat(canonical.c_str(), &self) != 0) return false;
    if (stat((canonical / "..").c_str(), &parent) != 0) return false;
    // For "/" the ".." entry is the folder itself, so the inode numbers match and the root counts
    // as a mount point.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

SystemDriveMap::SystemDriveMap(EnvironmentLookup environment)
    : environment_(std::move(environment)), mountTest_(isMountPoint) {
    mediaFolders_ = defaultMediaFolders(environment_);
}

SystemDriveMap::SystemDriveMap(EnvironmentLookup environment, std::vector<std::string> mediaFolders,
                               MountTest mountTest)
    : environment_(std::move(environment)), mediaFolders_(std::move(mediaFolders)), mountTest_(std::move(mountTest)) {}

std::vector<std::string> SystemDriveMap::mountedMedia() const {
    std::vector<std::string> found;
    for (const std::string& base : mediaFolders_) {
        std::error_code error;
        std::vector<std::string> here;
        // A missing base folder sets error before the first step, so it adds nothing; an error
        // while stepping ends that folder's scan and keeps what was already found.
        for (fs::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
            const std::string path = it->path().string();
            if (isFolder(path) && mountTest_(path)) here.push_back(path);
        }
        // Directory order is arbitrary; by name the letters stay put between runs.
        std::sort(here.begin(), here.end());
        // Each base folder's hits come after those of the folders before it, so with the default
        // list the entries under /media take the first letters.
        found.insert(found.end(), here.begin(), here.end());
    }
    return found;
}

std::string SystemDriveMap::rootFolder(int drive) const {
    // Drive numbers outside 0..driveCount-1 have no folder.
    if (drive < 0 || drive >= driveCount) return {};
    // Drive 2 reads TABULON_DRIVE_C.
    const std::string variable = std::string("TABULON_DRIVE_") + static_cast<char>('A' + drive);
    if (const auto value = environment_(variable.c_str()); value && !value->empty()) {
        return withoutTrailingSlashes(*value);
    }
    switch (drive) {
        case 0:
        case 1: {
            const std::vector<std::string> media = mountedMedia();
            const auto index = static_cast<std::size_t>(drive);
            // With only one medium mounted, drive 0 gets it and drive 1 gets an empty string.
            return index < media.size() ? media[index] : std::string();
        }
        case 2:
            return "/";
        case 3:
            // HOME is preferred; the password database is used only when HOME is unset or empty.
            if (const auto home = environment_("HOME"); home && !home->empty()) return withoutTrailingSlashes(*home);
            if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
                return withoutTrailingSlashes(entry->pw_dir);
            }
            return {};
        default:
            return {};
    }
}

bool SystemDriveMap::isReady(int drive) const {
    const std::string root = rootFolder(drive);
    if (root.empty() || !isFolder(root)) return false;
    // A folder set by TABULON_DRIVE_A or TABULON_DRIVE_B must also be a mount point to be ready.
    return drive > 1 || mountTest_(root);
}
