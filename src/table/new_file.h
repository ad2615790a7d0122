// New files written whole or not at all. A new file is made under no name in
// the folder of the name it is to take (O_TMPFILE; where the file system
// lacks it, a fresh mkstemp name there), written, flushed to disk, and only
// then given its name in one step: linked to a name that must not exist yet,
// or renamed over the one it replaces. The folder is flushed after. A kill,
// a full disk or a failed write at any moment leaves the old file as it was
// or the new one complete under the name, never a part.
//
// Names are asked of the name itself (lstat): a link is a name like any other
// and is replaced itself, never written through; its target is not touched,
// and a dangling link gets no target made for it.
#pragma once

#include <string>

// What a name that a new file is to take holds now.
enum class NameState {
    absent,          // nothing: the new file is linked to it
    replaceable,     // a regular file or a link (dangling or not): renamed over after a Yes
    notReplaceable,  // a folder, FIFO, device or socket, or a name that cannot be looked at
};

// lstat's view of `path`, never following a link at its end.
NameState nameState(const std::string& path);

// How a new file takes its name.
enum class Placement {
    newName,  // the name must be free: linking fails on a name that came meanwhile
    replace,  // whatever regular file or link holds the name is replaced (renamed over)
};

// The folder a new file named `path` goes into: "." for a bare name.
std::string folderOf(const std::string& path);

// One new file from creation until it is put in place or discarded. Dropping
// it without commit discards it.
class NewFile {
public:
    NewFile() = default;
    ~NewFile();
    NewFile(NewFile&& other) noexcept;
    NewFile& operator=(NewFile&& other) noexcept;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Makes an empty, unnamed, readable and writable file in the folder of
    // `path`, to take that name on commit. Returns false when the folder
    // cannot hold a new file (missing, not writable, full); nothing is made
    // then. A file still held is discarded first.
    bool create(const std::string& path);
    // As create, but always through a mkstemp name in the folder (what create
    // falls back to where O_TMPFILE is missing).
    bool createNamed(const std::string& path);

    bool isOpen() const { return fd_ >= 0; }
    // The descriptor to write through; it stays this object's.
    int fd() const { return fd_; }
    // The name the file is to take.
    const std::string& path() const { return path_; }

    // Flushes the file, gives it its name as `placement` says and flushes the
    // folder. Replacing a regular file keeps its permission bits. Returns
    // true. On false the file is discarded and the name holds what it held
    // before: flushing failed, the name is taken (newName), or it is a
    // folder, FIFO, device or socket (replace). Only a folder that cannot be
    // flushed after the file took its name also returns false: the new file
    // is then in place but may not survive a power cut.
    bool commit(Placement placement);

    // Forgets the file without touching its name. Nothing is left behind
    // (the mkstemp name, where one was used, is removed).
    void discard();

private:
    int fd_ = -1;
    std::string path_;
    std::string tempName_;  // the mkstemp name; empty for an unnamed file
};
