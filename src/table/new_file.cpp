#include "table/new_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

bool retryable(int error) { return error == EINTR; }

int fsyncRetrying(int fd) {
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && retryable(errno));
    return result;
}

// Flushes the folder's entries, so that a name just given survives a power
// cut. File systems that cannot flush a folder (EINVAL) need not.
bool flushFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = fsyncRetrying(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return flushed;
}

// A name in `folder` that nothing held a moment ago, to pass a file through;
// linking to it checks that it is still free.
std::string freshName(const std::string& folder) {
    static unsigned counter = 0;
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        const unsigned long long mix = static_cast<unsigned long long>(::getpid()) << 16 | ++counter;
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(mix >> (8 * i));
    }
    static const char digits[] = "0123456789abcdef";
    std::string name = folder + "/.tabulon-new-";
    for (unsigned char byte : bytes) {
        name += digits[byte >> 4];
        name += digits[byte & 15];
    }
    return name;
}

// Links the unnamed file `fd` to `path`; fails when the name is taken.
bool linkUnnamed(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) return false;
    // Without /proc: the descriptor itself (needs CAP_DAC_READ_SEARCH).
    return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

// Moves the file named `from` to the free name `to`; fails when `to` is taken.
bool moveToFreeName(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    // A file system without hard links.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (nameState(to) != NameState::absent) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Lets go of a replaced file's last reference on another thread: freeing a
// large file that was flushed to disk takes the file system tens of
// milliseconds, which the command that replaced it need not wait for.
void closeInBackground(int fd) {
    if (fd < 0) return;
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error&) {
        ::close(fd);
    }
}

}  // namespace

NameState nameState(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return errno == ENOENT ? NameState::absent : NameState::notReplaceable;
    }
    return S_ISREG(info.st_mode) || S_ISLNK(info.st_mode) ? NameState::replaceable : NameState::notReplaceable;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

NewFile::~NewFile() { discard(); }

NewFile::NewFile(NewFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), tempName_(std::move(other.tempName_)) {
    other.tempName_.clear();
}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
    if (this != &other) {
        discard();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        tempName_ = std::move(other.tempName_);
        other.tempName_.clear();
    }
    return *this;
}

bool NewFile::create(const std::string& path) {
    discard();
    const int fd = ::open(folderOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) return createNamed(path);
    fd_ = fd;
    path_ = path;
    return true;
}

bool NewFile::createNamed(const std::string& path) {
    discard();
    const std::string pattern = folderOf(path) + "/.tabulon-new-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemp makes the name exclusively: a link planted there is not followed.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // mkostemp makes it 0600; a new file gets what the umask gives, as open does.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    fd_ = fd;
    path_ = path;
    tempName_ = name.data();
    return true;
}

bool NewFile::commit(Placement placement) {
    if (fd_ < 0) return false;
    struct stat old {};
    if (placement == Placement::replace) {
        if (nameState(path_) == NameState::notReplaceable) {
            discard();
            return false;
        }
        if (::lstat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd_, old.st_mode & 0777);
    }
    // The file about to be replaced, held open so that the rename does not
    // free it; it is let go of once the new file has its name.
    int replaced = -1;
    if (placement == Placement::replace && S_ISREG(old.st_mode)) {
        replaced = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fsyncRetrying(fd_) != 0) {
        if (replaced >= 0) ::close(replaced);
        discard();
        return false;
    }
    bool placed = false;
    if (tempName_.empty()) {
        if (placement == Placement::newName) {
            placed = linkUnnamed(fd_, path_);
        } else {
            // An unnamed file cannot be renamed: it takes a fresh name first.
            for (int attempt = 0; attempt < 100 && !placed; ++attempt) {
                const std::string passing = freshName(folderOf(path_));
                if (!linkUnnamed(fd_, passing)) {
                    if (errno == EEXIST) continue;
                    break;
                }
                placed = ::rename(passing.c_str(), path_.c_str()) == 0;
                if (!placed) ::unlink(passing.c_str());
                break;
            }
        }
    } else {
        placed = placement == Placement::newName ? moveToFreeName(tempName_, path_)
                                                 : ::rename(tempName_.c_str(), path_.c_str()) == 0;
        if (placed) tempName_.clear();
    }
    if (!placed) {
        if (replaced >= 0) ::close(replaced);
        discard();
        return false;
    }
    ::close(fd_);
    fd_ = -1;
    const bool flushed = flushFolder(folderOf(path_));
    closeInBackground(replaced);
    return flushed;
}

void NewFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempName_.empty()) ::unlink(tempName_.c_str());
    tempName_.clear();
}
