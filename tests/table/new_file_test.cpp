// New files built under no name and put in place in one step: nothing under
// the name before commit, discard leaves the old file, links replaced
// themselves, names that may not be replaced, folders that take no file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/read_only_folder.h"
#include "table/file_io.h"
#include "table/new_file.h"
#include "table_test_support.h"

namespace {

namespace fs = std::filesystem;

using tabletest::readBytes;
using tabletest::TempDir;
using tabletest::writeBytes;

// Sorted entry names, so a test can compare the whole listing and see any temporary file left
// behind.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes the text at offset 0 through the open descriptor; the result tells whether the write
// succeeded.
bool put(NewFile& file, const std::string& text) { return writeAt(file.fd(), text.data(), text.size(), 0); }

// symlink_status inspects the link itself, so a dangling link still counts as a link.
bool isLink(const std::string& path) { return fs::is_symlink(fs::symlink_status(path)); }

// Both ways a new file is made: unnamed, and through a mkstemp name where the
// file system has no O_TMPFILE.
struct Maker {
    const char* what;
    // A pointer to member, so every test runs once for each way of making the file.
    bool (NewFile::*create)(const std::string&);
};
const Maker makers[] = {{"unnamed", &NewFile::create}, {"mkstemp name", &NewFile::createNamed}};

TEST(NewFile, NothingUnderTheNameBeforeCommit) {
    for (const Maker& maker : makers) {
        TempDir dir;
        const std::string path = dir.file("NEW.DBF");
        NewFile file;
        ASSERT_TRUE((file.*maker.create)(path)) << maker.what;
        ASSERT_TRUE(put(file, "complete contents")) << maker.what;
        // Uses symlink_status so that not even a dangling entry may exist at the name before
        // commit.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << maker.what;
        EXPECT_TRUE(file.commit(Placement::newName)) << maker.what;
        EXPECT_EQ(readBytes(path), "complete contents") << maker.what;
        // Only NEW.DBF remains, so the mkstemp maker's temporary name must be gone after commit.
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"NEW.DBF"}) << maker.what;
        // A successful commit leaves the NewFile closed.
        EXPECT_FALSE(file.isOpen()) << maker.what;
    }
}

TEST(NewFile, DiscardLeavesTheOldFile) {
    for (const Maker& maker : makers) {
        // Covers both an explicit discard and destruction without commit; both must leave the old
        // bytes and no extra name.
        for (bool explicitDiscard : {true, false}) {
            TempDir dir;
            const std::string path = dir.file("OLD.DBF");
            writeBytes(path, "old");
            {
                NewFile file;
                ASSERT_TRUE((file.*maker.create)(path)) << maker.what;
                ASSERT_TRUE(put(file, "new and longer"));
                if (explicitDiscard) file.discard();
            }  // dropped without commit
            EXPECT_EQ(readBytes(path), "old") << maker.what;
            EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"OLD.DBF"}) << maker.what;
        }
    }
}

// A link at the name is a name like any other: replaced itself after a Yes,
// its target untouched, a dangling one given no target; and never replaced
// when the name was to be new.
TEST(NewFile, LinksAreReplacedNeverWrittenThrough) {
    struct Case {
        const char* what;
        bool dangling;
        Placement placement;
        // Whether commit is expected to succeed and put the new file at the name.
        bool placed;
    } cases[] = {
        {"link, replace", false, Placement::replace, true},
        {"dangling link, replace", true, Placement::replace, true},
        {"link, new name", false, Placement::newName, false},
        {"dangling link, new name", true, Placement::newName, false},
    };
    for (const Maker& maker : makers) {
        for (const Case& c : cases) {
            TempDir dir;
            const std::string path = dir.file("OUT.DBF");
            const std::string target = dir.file("TARGET");
            if (!c.dangling) writeBytes(target, "target");
            // The link exists before the new file is made; a dangling one points at TARGET, which
            // is never written.
            fs::create_symlink(target, path);
            NewFile file;
            ASSERT_TRUE((file.*maker.create)(path)) << maker.what << c.what;
            ASSERT_TRUE(put(file, "new"));
            EXPECT_EQ(file.commit(c.placement), c.placed) << maker.what << c.what;
            // After a replace the name holds a plain file; a refused commit leaves the link in
            // place.
            EXPECT_EQ(isLink(path), !c.placed) << maker.what << c.what;
            if (c.placed) {
                EXPECT_EQ(readBytes(path), "new") << maker.what << c.what;
            }
            if (c.dangling) {
                // The target stays absent, so commit did not create a file through the dangling
                // link.
                EXPECT_FALSE(fs::exists(target)) << maker.what << c.what;
            } else {
                EXPECT_EQ(readBytes(target), "target") << maker.what << c.what;
            }
            std::vector<std::string> expected = {"OUT.DBF"};
            if (!c.dangling) expected.push_back("TARGET");
            EXPECT_EQ(namesIn(dir.path()), expected) << maker.what << c.what;
        }
    }
}

TEST(NewFile, NamesThatAreNotReplaced) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
        Placement placement;
    } cases[] = {
        {"a file, new name", [](const std::string& p) { writeBytes(p, "old"); }, Placement::newName},
        {"a FIFO, replace", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, Placement::replace},
        {"a FIFO, new name", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, Placement::newName},
        {"a folder, replace", [](const std::string& p) { fs::create_directory(p); }, Placement::replace},
    };
    for (const Maker& maker : makers) {
        for (const Case& c : cases) {
            TempDir dir;
            const std::string path = dir.file("NAME");
            c.make(path);
            // Records the entry's type before commit, so the check below can show the name itself
            // was left alone.
            const fs::file_type before = fs::symlink_status(path).type();
            NewFile file;
            ASSERT_TRUE((file.*maker.create)(path)) << maker.what << c.what;
            ASSERT_TRUE(put(file, "new"));
            EXPECT_FALSE(file.commit(c.placement)) << maker.what << c.what;
            EXPECT_EQ(fs::symlink_status(path).type(), before) << maker.what << c.what;
            if (before == fs::file_type::regular) {
                EXPECT_EQ(readBytes(path), "old") << maker.what << c.what;
            }
            EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"NAME"}) << maker.what << c.what;
        }
    }
}

TEST(NewFile, ReplacedFileKeepsItsPermissions) {
    TempDir dir;
    const std::string path = dir.file("OLD.TXT");
    writeBytes(path, "old");
    // Gives the old file mode 0640, which the replacement is expected to take over.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    NewFile file;
    ASSERT_TRUE(file.create(path));
    ASSERT_TRUE(put(file, "new"));
    ASSERT_TRUE(file.commit(Placement::replace));
    EXPECT_EQ(readBytes(path), "new");
    // Masks with perms::all so that only the permission bits are compared.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(NewFile, FolderThatTakesNoFileFailsCleanly) {
    TempDir dir;
    for (const Maker& maker : makers) {
        NewFile file;
        // The folders do not exist, so creation fails, the file stays closed, and a later commit
        // also fails.
        EXPECT_FALSE((file.*maker.create)(dir.file("NO/SUCH/NEW.DBF"))) << maker.what;
        EXPECT_FALSE(file.isOpen()) << maker.what;
        EXPECT_FALSE(file.commit(Placement::newName)) << maker.what;
    }
    // A folder that may not be written (a read-only file system for root).
    fs::create_directory(dir.file("ro"));
    writeBytes(dir.file("source"), "old");
    testfiles::ReadOnlyFolder readOnly(dir.file("ro"), dir.file("source"), "OLD.DBF");
    // An empty path means no unwritable folder could be set up, and the rest is skipped.
    if (readOnly.path().empty()) GTEST_SKIP() << "no folder that cannot be written";
    for (const Maker& maker : makers) {
        NewFile file;
        EXPECT_FALSE((file.*maker.create)(dir.file("ro/NEW.DBF"))) << maker.what;
        // Creating over a file already in that folder fails too, and the old bytes and the single
        // name remain.
        EXPECT_FALSE((file.*maker.create)(readOnly.path())) << maker.what;
        EXPECT_EQ(readBytes(readOnly.path()), "old") << maker.what;
        EXPECT_EQ(namesIn(dir.file("ro")), std::vector<std::string>{"OLD.DBF"}) << maker.what;
    }
}

// nameState judges the name itself. Any link is replaceable, dangling or pointing at a folder, and
// so is a file with no permissions. Folders, FIFOs and /dev/null are not.
TEST(NewFile, NameStateAsksTheNameItself) {
    TempDir dir;
    writeBytes(dir.file("file"), "x");
    writeBytes(dir.file("unreadable"), "x");
    fs::permissions(dir.file("unreadable"), fs::perms::none);
    fs::create_symlink(dir.file("file"), dir.file("link"));
    fs::create_symlink(dir.file("missing"), dir.file("dangling"));
    fs::create_symlink(dir.path(), dir.file("folder-link"));
    fs::create_directory(dir.file("folder"));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
    struct Case {
        const char* name;
        NameState state;
    } cases[] = {
        {"missing", NameState::absent},
        {"file", NameState::replaceable},
        {"unreadable", NameState::replaceable},
        {"link", NameState::replaceable},
        {"dangling", NameState::replaceable},
        {"folder-link", NameState::replaceable},
        {"folder", NameState::notReplaceable},
        {"fifo", NameState::notReplaceable},
        {"/dev/null", NameState::notReplaceable},
    };
    for (const Case& c : cases) {
        // Names that start with '/' are used as they stand; the rest are placed in the temporary
        // folder.
        const std::string path = c.name[0] == '/' ? std::string(c.name) : dir.file(c.name);
        EXPECT_EQ(nameState(path), c.state) << c.name;
    }
}

}  // namespace
