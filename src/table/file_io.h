// Positioned reads and writes on a file descriptor that go on until the whole
// amount is moved (the kernel may move less per call), retrying interrupted calls.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads up to `size` bytes at `offset`. Returns the number of bytes read
// (fewer than `size` only at the end of the file), or -1 on an error.
long long readAt(int fd, void* buffer, std::size_t size, std::uint64_t offset);

// Writes all `size` bytes at `offset`. Returns false when the write failed or
// came short (for example on a full disk).
bool writeAt(int fd, const void* buffer, std::size_t size, std::uint64_t offset);

// Writes `size` bytes at the descriptor's own position (a pipe, a terminal or a
// file opened for appending), going on after short writes and interrupted
// calls. Returns the number of bytes written: fewer than `size` when a write
// failed (errno says why: EAGAIN on a full non-blocking pipe) or took nothing
// (errno is then 0).
std::size_t writeAll(int fd, const void* data, std::size_t size);
