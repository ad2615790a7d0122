// The drive letters of the running system. Each of A to F can be set by the
// variable TABULON_DRIVE_A ... TABULON_DRIVE_F; unset ones default to:
//   A, B  the first and second removable medium mounted under /media/<user>
//         or /run/media/<user> (by name, /media first); none when fewer are
//         mounted
//   C     "/"
//   D     the home folder
//   E, F  nothing
// A and B are ready when their folder exists and is a mount point, C to F
// when their folder exists.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/environment.h"
#include "ui/drive_map.h"

// Whether the folder is the root of a mounted file system. False when it does
// not exist.
bool isMountPoint(const std::string& folder);

class SystemDriveMap : public DriveMap {
public:
    using MountTest = std::function<bool(const std::string& folder)>;

    // The removable media folders are looked for under /media/<user> and
    // /run/media/<user>, the user named by USER or LOGNAME or else by the
    // password database.
    explicit SystemDriveMap(EnvironmentLookup environment = processEnvironment);
    // With the folders to look for mounted media in, in order, and the mount
    // point test to use.
    SystemDriveMap(EnvironmentLookup environment, std::vector<std::string> mediaFolders, MountTest mountTest);

    // Looked up afresh on every call, so that a medium mounted while the
    // program runs is found.
    std::string rootFolder(int drive) const override;
    bool isReady(int drive) const override;

    // The mounted media folders found now, in the order A, B, ... take them.
    std::vector<std::string> mountedMedia() const;

private:
    EnvironmentLookup environment_;
    std::vector<std::string> mediaFolders_;
    MountTest mountTest_;
};
