#include "platform/spool_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "table/file_io.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A write into a command that has ended must come back as EPIPE, not end the
// program, so SIGPIPE is ignored while the spool writes.
class IgnoreSigpipe {
public:
    IgnoreSigpipe() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &saved_);
    }
    ~IgnoreSigpipe() { sigaction(SIGPIPE, &saved_, nullptr); }
    IgnoreSigpipe(const IgnoreSigpipe&) = delete;
    IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;

private:
    struct sigaction saved_ {};
};

std::uint8_t statusOfErrno(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return PrinterStatus::outOfPaper;
        default:
            return PrinterStatus::ioError;
    }
}

int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the child to end, up to the deadline. True with its wait status
// when it ended.
bool waitChild(pid_t child, Clock::time_point deadline, int& status) {
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) return true;
        if (ended < 0 && errno != EINTR) {
            status = -1;  // not ours to wait for any more: count it as failed
            return true;
        }
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

std::string printerDestination(const char* environmentValue) {
    if (environmentValue == nullptr || *environmentValue == '\0') return "|lp";
    return environmentValue;
}

SpoolPrinter::SpoolPrinter(std::string destination) : destination_(std::move(destination)) {
    isCommand_ = !destination_.empty() && destination_[0] == '|';
    if (isCommand_) command_ = destination_.substr(1);
}

SpoolPrinter::~SpoolPrinter() {
    if (inJob_) cancelJob();
}

void SpoolPrinter::setTimeout(int rounds) {
    const int seconds = (rounds & 0xFF) == 0 ? 256 : (rounds & 0xFF);
    waitLimit_ = std::chrono::seconds(seconds);
}

void SpoolPrinter::beginJob() {
    if (inJob_) cancelJob();
    inJob_ = true;
    held_.clear();
    written_ = 0;
}

std::uint8_t SpoolPrinter::send(std::uint8_t byte) {
    if (!inJob_) beginJob();
    if (held_.size() - written_ >= chunkSize) {
        const std::uint8_t status = deliver();
        if (printerFailed(status)) return status;
    }
    held_.push_back(static_cast<char>(byte));
    return PrinterStatus::ready;
}

std::uint8_t SpoolPrinter::endJob() {
    if (!inJob_) return PrinterStatus::ready;
    if (written_ < held_.size()) {
        const std::uint8_t status = deliver();
        if (printerFailed(status)) return status;
    }
    const std::uint8_t status = close();
    if (printerFailed(status)) return status;
    inJob_ = false;
    held_.clear();
    written_ = 0;
    return PrinterStatus::ready;
}

void SpoolPrinter::cancelJob() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Given its end of input, a spool command queues what it has at once; one
    // that has not ended after a second is stuck, and the user has given up.
    stopChild(std::min(waitLimit_, std::chrono::milliseconds(1000)));
    inJob_ = false;
    held_.clear();
    written_ = 0;
}

std::uint8_t SpoolPrinter::open() {
    if (fd_ >= 0) return PrinterStatus::ready;
    if (!isCommand_) {
        fd_ = ::open(destination_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
        return fd_ >= 0 ? PrinterStatus::ready : statusOfErrno(errno);
    }
    // A command still running from an earlier attempt cannot be trusted with
    // the job again.
    stopChild(std::chrono::milliseconds(200));
    if (command_.empty()) return PrinterStatus::ioError;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return PrinterStatus::ioError;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    // The command's own messages ("request id is ...") must not land on the
    // editor's screen.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) sigaddset(&defaults, signal);
    sigset_t noMask;
    sigemptyset(&noMask);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &noMask);
    // Its own process group, so that a command given up on is stopped whole.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    char shell[] = "/bin/sh";
    char dashC[] = "-c";
    char* arguments[] = {shell, dashC, command_.data(), nullptr};
    pid_t child = -1;
    const int result = posix_spawn(&child, shell, &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[0]);
    if (result != 0) {
        ::close(ends[1]);
        return PrinterStatus::ioError;
    }
    child_ = child;
    fd_ = ends[1];
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    written_ = 0;
    return PrinterStatus::ready;
}

std::uint8_t SpoolPrinter::deliver() {
    const std::uint8_t opened = open();
    if (printerFailed(opened)) return opened;
    const Clock::time_point deadline = Clock::now() + waitLimit_;
    IgnoreSigpipe ignore;
    std::uint8_t status = PrinterStatus::ready;
    while (written_ < held_.size()) {
        written_ += writeAll(fd_, held_.data() + written_, held_.size() - written_);
        if (written_ == held_.size()) break;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd ready{fd_, POLLOUT, 0};
            const int left = millisecondsLeft(deadline);
            if (left == 0 || (poll(&ready, 1, left) == 0 && millisecondsLeft(deadline) == 0)) {
                status = PrinterStatus::timeOut;
                break;
            }
            continue;
        }
        status = errno != 0 ? statusOfErrno(errno) : PrinterStatus::ioError;
        drop();
        break;
    }
    if (!isCommand_) {
        // A file keeps what reached it; only the rest is held for a retry.
        held_.erase(0, written_);
        written_ = 0;
    }
    return status;
}

std::uint8_t SpoolPrinter::close() {
    if (fd_ >= 0) {
        const int closed = ::close(fd_);
        const int error = errno;
        fd_ = -1;
        if (closed != 0 && !isCommand_ && error != EINTR) return statusOfErrno(error);
    }
    if (child_ <= 0) return PrinterStatus::ready;
    int status = 0;
    if (!waitChild(child_, Clock::now() + waitLimit_, status)) return PrinterStatus::timeOut;
    child_ = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return PrinterStatus::ready;
    // The command failed: it printed nothing, so the whole job goes again.
    written_ = 0;
    return PrinterStatus::ioError;
}

void SpoolPrinter::drop() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    stopChild(std::chrono::milliseconds(200));
    if (isCommand_) written_ = 0;
}

void SpoolPrinter::stopChild(std::chrono::milliseconds patience) {
    if (child_ <= 0) return;
    int status = 0;
    if (!waitChild(child_, Clock::now() + patience, status)) {
        kill(-child_, SIGKILL);
        waitpid(child_, &status, 0);
    }
    child_ = -1;
}
