/*
 * Signal handlers only set flags and write a byte to a nonblocking pipe; TerminalInput::next polls
 * the terminal and the pipe's read end together, so a signal ends a wait at once. next takes the
 * flags first, then feeds buffered bytes to the key decoder, waiting out the escape delay while a
 * sequence is incomplete. fill does one poll and at most one read per ready descriptor, appending
 * bytes and stamping their arrival time. The pipe is made by installSessionSignals; until then a
 * wait watches the terminal alone.
 */
#include "platform/terminal_input.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace {

// Written by the signal handler, hence volatile sig_atomic_t.
volatile std::sig_atomic_t terminationRequested = 0;
volatile std::sig_atomic_t resizeRequested = 0;
// -1 marks a missing pipe end; both ends are nonblocking, so the handler's write never blocks and
// draining stops when the pipe is empty.
int wakePipe[2] = {-1, -1};

constexpr int kSessionSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGWINCH};
// Indexed like kSessionSignals, so restore can put each handler back.
struct sigaction previousActions[std::size(kSessionSignals)];
bool installed = false;

extern "C" void onSessionSignal(int signal) {
    // write may change errno, and the interrupted code may be in the middle of reading it.
    const int savedErrno = errno;
    if (signal == SIGWINCH) {
        resizeRequested = 1;
    } else {
        terminationRequested = 1;
    }
    if (wakePipe[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);  // full pipe: already awake
    }
    errno = savedErrno;
}

void drainWakePipe() {
    char bytes[64];
    // Reads until read fails with EAGAIN on the empty pipe; the bytes mean nothing, the flags
    // carry the news.
    while (wakePipe[0] >= 0 && read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

void installSessionSignals() {
    if (installed) return;
    // The pipe is made once and kept across restore; if pipe2 fails, signals still set flags but a
    // wait ends only when poll returns EINTR.
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = onSessionSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read or poll returns
    for (std::size_t i = 0; i < std::size(kSessionSignals); ++i) {
        sigaction(kSessionSignals[i], &action, &previousActions[i]);
    }
    installed = true;
}

void restoreSessionSignals() {
    if (!installed) return;
    for (std::size_t i = 0; i < std::size(kSessionSignals); ++i) {
        sigaction(kSessionSignals[i], &previousActions[i], nullptr);
    }
    installed = false;
}

bool takeTerminationRequest() {
    // Clearing after the test reports each request to one caller.
    if (!terminationRequested) return false;
    terminationRequested = 0;
    return true;
}

bool takeResizeRequest() {
    if (!resizeRequested) return false;
    resizeRequested = 0;
    return true;
}

TerminalInput::TerminalInput(int fd, int escapeDelay) : fd_(fd), escapeDelay_(escapeDelay) {}

bool TerminalInput::fill(int timeout) {
    pollfd fds[2];
    nfds_t count = 0;
    if (!closed_) fds[count++] = {fd_, POLLIN, 0};
    if (wakePipe[0] >= 0) fds[count++] = {wakePipe[0], POLLIN, 0};
    // A closed terminal is not polled; with no pipe either there is nothing to wait on.
    if (count == 0) return false;
    const int ready = poll(fds, count, timeout);
    // A timeout or a poll error other than EINTR returns false.
    if (ready <= 0) return ready < 0 && errno == EINTR;  // a signal: its flag says which
    bool got = false;
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0) continue;
        got = true;
        if (fds[i].fd != fd_) {
            drainWakePipe();
            continue;
        }
        char bytes[256];
        const ssize_t n = read(fd_, bytes, sizeof bytes);
        if (n > 0) {
            buffer_.append(bytes, static_cast<std::size_t>(n));
            // The arrival time of the newest bytes drives the escape delay in next.
            lastByte_ = std::chrono::steady_clock::now();
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            closed_ = true;
        }
    }
    return got;
}

TerminalInput::Event TerminalInput::next(int timeout) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout < 0 ? 0 : timeout);
    // Makes a timeout of 0 still poll once before answering none.
    bool looked = false;
    for (;;) {
        // Termination is reported before resize when both arrived.
        if (takeTerminationRequest()) return {Event::terminate, 0};
        if (takeResizeRequest()) return {Event::resize, 0};
        int wait = -1;
        if (!buffer_.empty()) {
            const Clock::duration quiet = Clock::now() - lastByte_;
            // The second argument is true once no more bytes are expected: the terminal is closed
            // or the last bytes are escapeDelay_ old.
            const DecodedKey decoded = decoder_.decode(buffer_, closed_ || quiet >= escapeDelay_);
            if (decoded.status != DecodedKey::incomplete) {
                // A result that is neither a key nor incomplete still consumes its bytes, and
                // decoding goes on.
                buffer_.erase(0, decoded.length);
                if (decoded.status == DecodedKey::key) return {Event::key, decoded.code};
                continue;
            }
            // Wait for the rest of the sequence, or until the escape delay says there is none.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(escapeDelay_ - quiet);
            // With a 25 ms delay and 10 ms of quiet the wait is 15 ms; an overdue sequence still
            // waits at least 1 ms.
            wait = static_cast<int>(left.count()) > 0 ? static_cast<int>(left.count()) : 1;
        } else if (closed_) {
            return {Event::closed, 0};
        }
        if (timeout >= 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (looked && left <= 0) return {Event::none, 0};
            const int untilDeadline = left > 0 ? static_cast<int>(left) : 0;
            // The shorter of the escape wait and the time left to the deadline is used.
            wait = wait < 0 ? untilDeadline : std::min(wait, untilDeadline);
        }
        // The result is not needed: the next pass checks the flags and the buffer.
        fill(wait);
        looked = true;
    }
}

void TerminalInput::discard() {
    buffer_.clear();
    // Takes only what is pending now (poll with 0), stopping at the first empty poll, end of file
    // or error.
    while (!closed_) {
        pollfd fd{fd_, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0) break;
        char bytes[256];
        const ssize_t n = read(fd_, bytes, sizeof bytes);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) closed_ = true;
        if (n <= 0) break;
    }
}
