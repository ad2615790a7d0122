/*
 * Tests writeAll against pipes. A non-blocking pipe fills up, so writeAll returns a partial count
 * with errno set to EAGAIN or EWOULDBLOCK, and the bytes that arrive are exactly the leading part
 * of the data. A pipe with no reader makes writeAll return 0 at once with errno set to EPIPE.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "table/file_io.h"

namespace {

// A pipe whose writing end does not wait: a write into it stops once the
// pipe is full, as the spool printer's writes into a slow command do.
TEST(WriteAll, StopsWhereAFullPipeTakesNoMoreAndSaysWhy) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
    // 4 MiB, so the pipe fills well before everything is written. The pattern changes with
    // position, so a reordered or repeated chunk would not compare equal.
    std::string data(4 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);

    const std::size_t written = writeAll(ends[1], data.data(), data.size());
    // errno is captured before close() or read() can overwrite it.
    const int error = errno;
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, data.size());
    EXPECT_TRUE(error == EAGAIN || error == EWOULDBLOCK) << error;
    ::close(ends[1]);

    std::string arrived;
    char chunk[65536];
    ssize_t got;
    while ((got = ::read(ends[0], chunk, sizeof chunk)) > 0) arrived.append(chunk, static_cast<std::size_t>(got));
    ::close(ends[0]);
    EXPECT_EQ(arrived.size(), written);
    EXPECT_TRUE(arrived == data.substr(0, written)) << "the bytes that went are the first ones, in order";
}

TEST(WriteAll, ABrokenPipeStopsAtOnce) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    // With SIGPIPE ignored, a write to the closed pipe fails with EPIPE instead of killing the
    // test process. The old action is restored afterwards.
    sigaction(SIGPIPE, &ignore, &old);
    const std::string data(100, 'x');
    EXPECT_EQ(writeAll(ends[1], data.data(), data.size()), 0u);
    EXPECT_EQ(errno, EPIPE);
    sigaction(SIGPIPE, &old, nullptr);
    ::close(ends[1]);
}

}  // namespace
