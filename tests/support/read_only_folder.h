// A table in a place where it cannot be written, for the read-only tests.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testfiles {

// Puts a copy of `source` named `name` into `folder` where the system will
// not let it be written: for a user other than root a file without write
// permission; for root (whom permissions do not stop) a read-only tmpfs
// mounted over the folder for the object's life. path() is empty when
// neither can be had (no right to mount).
class ReadOnlyFolder {
public:
    ReadOnlyFolder(const std::string& folder, const std::string& source, const std::string& name)
        : folder_(folder) {
        namespace fs = std::filesystem;
        const std::string path = folder + "/" + name;
        if (geteuid() != 0) {
            fs::copy_file(source, path);
            fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            path_ = path;
            return;
        }
        if (mount("tabulon-test", folder.c_str(), "tmpfs", 0, "size=1m") != 0) return;
        mounted_ = true;
        fs::copy_file(source, path);
        if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return;
        path_ = path;
    }
    ~ReadOnlyFolder() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
    bool mounted_ = false;
};

}  // namespace testfiles
