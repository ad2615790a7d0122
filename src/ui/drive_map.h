// Drive letters A to F, as the file picker offers them. Each letter names a
// root folder (or nothing); the folders of a drive are paths below its root.
// The session holds the map of the system's folders and removable media; tests
// give it a FixedDriveMap.
#pragma once

#include <array>
#include <string>
#include <string_view>

inline constexpr int driveCount = 6;  // A to F

class DriveMap {
public:
    virtual ~DriveMap() = default;
    // The root folder of drive 0-5 (A-F), without a trailing "/" unless it is
    // "/" itself. Empty when the drive is not set or the number is out of range.
    virtual std::string rootFolder(int drive) const = 0;
    // True when the drive's medium can be read now; false for a drive that is
    // not set, not there or out of range.
    virtual bool isReady(int drive) const = 0;
};

// A map of fixed folders and readiness. Every drive starts unset and ready.
class FixedDriveMap : public DriveMap {
public:
    FixedDriveMap() { ready_.fill(true); }
    std::string rootFolder(int drive) const override;
    bool isReady(int drive) const override;
    // A folder given with trailing slashes is kept without them; an empty
    // one unsets the drive. Numbers out of range are ignored.
    void setRoot(int drive, std::string_view folder);
    void setReady(int drive, bool ready);
    // C is "/", every other drive unset.
    static FixedDriveMap rootOnly();

private:
    std::array<std::string, driveCount> roots_;
    std::array<bool, driveCount> ready_{};
};

// "/a/b/" stays, "/a/b//" becomes "/a/b", "///" becomes "/"; empty stays empty.
std::string withoutTrailingSlashes(std::string_view folder);

// The drive number of a drive string such as "C:" (either case): 0-5, or -1
// when it names no drive from A to F.
int driveNumber(std::string_view drive);

// The folder that drive + directory stands for: the drive's root followed by
// the directory ("/" or "/DATA/SALES/"). Empty when the drive is not set.
std::string driveFolder(const DriveMap& map, int drive, std::string_view directory);

// A folder as a drive and a directory below the drive's root: "C:" and
// "/DATA/SALES/".
struct DrivePlace {
    std::string drive;
    std::string directory;
};

// Where the absolute folder lies among the drives: on C when C's root holds it,
// else on the drive whose root holding it is the longest; the directory is the
// rest of the folder, beginning and ending in "/". When no drive holds it, C
// and its root "/". Roots and folder are compared with links and "." or ".."
// resolved as far as they exist.
DrivePlace placeOnDrives(const DriveMap& map, const std::string& folder);
