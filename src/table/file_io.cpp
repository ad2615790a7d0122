/*
 * Loops over pread, write and pwrite until the whole size is moved, retrying calls that EINTR
 * interrupted. Each function reports in its own way what a caller needs after a short transfer.
 */
#include "table/file_io.h"

#include <cerrno>
#include <unistd.h>

long long readAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
    char* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        // pread gives 0 at the end of the file, so the count read so far is returned rather than
        // -1.
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

std::size_t writeAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) break;
        if (put == 0) {
            // write moved nothing without failing; errno is cleared so the caller can tell this
            // from a real error.
            errno = 0;
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    return done;
}

bool writeAt(int fd, const void* buffer, std::size_t size, std::uint64_t offset) {
    const char* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t put = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A pwrite that moves nothing counts as failure; looping on it would never end.
        if (put == 0) {
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}
