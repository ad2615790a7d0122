/*
 * Tests SystemDriveMap, which gives root folders to six drives, A to F. The folders come from
 * environment variables, the home folder and mounted removable media. The environment lookup, the
 * media folders and the mount test can all be passed in, so the tests need no real mounts. By
 * default C is / and D is HOME, while A and B take mount points found in the media folders. A
 * TABULON_DRIVE_x variable overrides its drive, and an empty value counts as unset. isMountPoint
 * itself is checked against the real file system.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "../support/temp_dir.h"
#include "platform/system_drive_map.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder that makes folders inside it.
class ScratchFolder : public testfiles::TempDir {
public:
    // Creates the folder and any missing parents, then returns its full path. An existing folder
    // is fine, since create_directories then does nothing.
    std::string folder(const std::string& name) const {
        fs::create_directories(file(name));
        return file(name);
    }
};

// The map is copied into the lambda, so the lookup outlives the caller's map. A missing name gives
// nullopt, while a present name gives its value even when that value is empty.
EnvironmentLookup environmentOf(std::map<std::string, std::string> variables) {
    return [variables](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

// Mount points by name, for folders that cannot really be mounted in a test.
SystemDriveMap::MountTest mountedAt(std::set<std::string> folders) {
    // A folder counts as mounted only if its exact path string is in the set, so other spellings
    // of the same folder do not match.
    return [folders](const std::string& folder) { return folders.count(folder) > 0; };
}

}  // namespace

TEST(SystemDriveMap, DefaultsAndVariables) {
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string home = scratch.folder("home");
    const std::string data = scratch.folder("data");
    struct Case {
        std::map<std::string, std::string> variables;
        std::array<std::string, driveCount> roots;
    } cases[] = {
        {{{"HOME", home}}, {"", "", "/", home, "", ""}},
        {{{"HOME", home + "/"}}, {"", "", "/", home, "", ""}},
        {{{"HOME", home}, {"TABULON_DRIVE_E", data + "//"}, {"TABULON_DRIVE_F", "/"}},
         {"", "", "/", home, data, "/"}},
        {{{"HOME", home}, {"TABULON_DRIVE_C", data}, {"TABULON_DRIVE_D", "/srv"}, {"TABULON_DRIVE_A", "/mnt/a"}},
         {"/mnt/a", "", data, "/srv", "", ""}},
        {{{"HOME", home}, {"TABULON_DRIVE_C", ""}}, {"", "", "/", home, "", ""}},  // empty is unset
    };
    // Trailing slashes are dropped, whether one or several, but / itself stays /.
    for (const Case& c : cases) {
        // No media folders and nothing mounted, so A and B stay empty unless a variable sets them.
        const SystemDriveMap map(environmentOf(c.variables), {}, mountedAt({}));
        for (int drive = 0; drive < driveCount; ++drive) {
            EXPECT_EQ(map.rootFolder(drive), c.roots[static_cast<std::size_t>(drive)])
                << "drive " << static_cast<char>('A' + drive);
        }
        // Indices outside 0 to 5 give an empty root rather than failing.
        EXPECT_EQ(map.rootFolder(-1), "");
        EXPECT_EQ(map.rootFolder(6), "");
    }
}

TEST(SystemDriveMap, RemovableMediaAndReadiness) {
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string media = scratch.folder("media/user");
    const std::string runMedia = scratch.folder("run/media/user");
    const std::string stickB = scratch.folder("media/user/STICK_B");
    const std::string stickA = scratch.folder("media/user/STICK_A");
    const std::string leftOver = scratch.folder("media/user/LEFT_OVER");  // not mounted
    const std::string card = scratch.folder("run/media/user/CARD");
    // HOME is the scratch folder, which exists, so D is ready in the maps that use this
    // environment.
    const auto environment = environmentOf({{"HOME", scratch.path()}});

    // By name within a folder, /media before /run/media; only mount points.
    const SystemDriveMap two(environment, {media, runMedia}, mountedAt({stickA, stickB, card}));
    // STICK_A comes before STICK_B even though it was created after it, CARD from the second
    // folder comes last, and the unmounted LEFT_OVER is absent. The first two of these become A
    // and B.
    EXPECT_EQ(two.mountedMedia(), (std::vector<std::string>{stickA, stickB, card}));
    EXPECT_EQ(two.rootFolder(0), stickA);
    EXPECT_EQ(two.rootFolder(1), stickB);
    EXPECT_TRUE(two.isReady(0));
    EXPECT_TRUE(two.isReady(1));

    // With a single medium, that medium takes A, and B stays empty and not ready.
    const SystemDriveMap one(environment, {media, runMedia}, mountedAt({card}));
    EXPECT_EQ(one.rootFolder(0), card);
    EXPECT_EQ(one.rootFolder(1), "");
    EXPECT_TRUE(one.isReady(0));
    EXPECT_FALSE(one.isReady(1));

    // A media folder that does not exist is skipped without error.
    const SystemDriveMap none(environment, {media, scratch.path() + "/missing"}, mountedAt({}));
    EXPECT_EQ(none.rootFolder(0), "");
    EXPECT_FALSE(none.isReady(0));
    EXPECT_FALSE(none.isReady(1));
    EXPECT_TRUE(none.isReady(2));  // "/"
    EXPECT_TRUE(none.isReady(3));  // the home folder
    // E has no variable and so no folder, which makes it not ready.
    EXPECT_FALSE(none.isReady(4));

    // A drive set by its variable is ready when its folder exists and, for A
    // and B, is a mount point.
    const SystemDriveMap set(environmentOf({{"HOME", scratch.path() + "/gone"},
                                            {"TABULON_DRIVE_A", leftOver},
                                            {"TABULON_DRIVE_B", stickB},
                                            {"TABULON_DRIVE_E", leftOver},
                                            {"TABULON_DRIVE_F", scratch.path() + "/gone"}}),
                             {media}, mountedAt({stickB}));
    // A points at an existing folder that is not a mount point, so it is not ready, while B's
    // folder is mounted.
    EXPECT_FALSE(set.isReady(0));
    EXPECT_TRUE(set.isReady(1));
    // D follows HOME, which here names a missing folder.
    EXPECT_FALSE(set.isReady(3));
    // E needs only to exist; the mount rule applies to A and B alone.
    EXPECT_TRUE(set.isReady(4));
    // F names a missing folder.
    EXPECT_FALSE(set.isReady(5));
}

TEST(SystemDriveMap, MountPointTest) {
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string inner = scratch.folder("inner");
    std::ofstream(scratch.path() + "/file") << "x";
    EXPECT_TRUE(isMountPoint("/"));
    // /. still names the root, so it counts as a mount point too.
    EXPECT_TRUE(isMountPoint("/."));
    EXPECT_FALSE(isMountPoint(inner));
    // A regular file and a missing path are both reported as not mount points.
    EXPECT_FALSE(isMountPoint(scratch.path() + "/file"));
    EXPECT_FALSE(isMountPoint(scratch.path() + "/missing"));
    // The /proc cases run only where mountinfo exists.
    if (fs::exists("/proc/self/mountinfo")) {
        EXPECT_TRUE(isMountPoint("/proc"));
        EXPECT_FALSE(isMountPoint("/proc/self/fd/.."));  // a folder inside /proc
    }
}

TEST(SystemDriveMap, TheUsersMediaFoldersByDefault) {
    // The media folders of a user with no removable media give no A or B,
    // whatever is mounted on the machine.
    const SystemDriveMap map(environmentOf({{"USER", "no-such-user-tabulon"}, {"HOME", "/"}}));
    EXPECT_EQ(map.mountedMedia(), std::vector<std::string>{});
    EXPECT_EQ(map.rootFolder(0), "");
    EXPECT_EQ(map.rootFolder(2), "/");
    EXPECT_EQ(map.rootFolder(3), "/");
}
