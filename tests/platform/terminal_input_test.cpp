#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/terminal_input.h"

namespace {

// A pipe standing in for the terminal: the test writes what the user types.
class FakeTerminal {
public:
    FakeTerminal() { EXPECT_EQ(pipe2(fds_, O_CLOEXEC), 0); }
    ~FakeTerminal() {
        closeWriter();
        close(fds_[0]);
    }
    int readEnd() const { return fds_[0]; }
    void type(const std::string& bytes) { ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    void closeWriter() {
        if (fds_[1] >= 0) close(fds_[1]);
        fds_[1] = -1;
    }

private:
    int fds_[2] = {-1, -1};
};

// Session signals are caught only within a test that installs them.
class SessionSignals {
public:
    SessionSignals() {
        installSessionSignals();
        takeTerminationRequest();
        takeResizeRequest();
    }
    ~SessionSignals() { restoreSessionSignals(); }
};

using Event = TerminalInput::Event;

}  // namespace

TEST(TerminalInput, KeysInOrder) {
    FakeTerminal terminal;
    TerminalInput input(terminal.readEnd());
    terminal.type("a\x1b[A\x1bx\x1b[6;5~\r\n\x13");
    const KeyCode expected[] = {0x1E61, Key::Up, 0x2D00, Key::CtrlPgDn, Key::Enter, Key::CtrlJ, 0x1F13};
    for (const KeyCode key : expected) {
        const Event event = input.next(-1);
        EXPECT_EQ(event.kind, Event::key);
        EXPECT_EQ(event.code, key);
    }
    EXPECT_EQ(input.next(0).kind, Event::none);
}

// A lone ESC becomes Escape once the terminal stays quiet; a sequence that
// arrives in pieces is still one key.
TEST(TerminalInput, EscapeAndSplitSequences) {
    FakeTerminal terminal;
    TerminalInput input(terminal.readEnd(), 25);
    terminal.type("\x1b");
    const Event esc = input.next(-1);
    EXPECT_EQ(esc.kind, Event::key);
    EXPECT_EQ(esc.code, Key::Esc);

    TerminalInput patient(terminal.readEnd(), 60 * 60 * 1000);  // the rest surely comes first
    terminal.type("\x1b[");
    EXPECT_EQ(patient.next(0).kind, Event::none);  // looking does not wait for the rest
    terminal.type("6;5~");
    const Event key = patient.next(0);
    EXPECT_EQ(key.kind, Event::key);
    EXPECT_EQ(key.code, Key::CtrlPgDn);
}

TEST(TerminalInput, DiscardDropsTypeAhead) {
    FakeTerminal terminal;
    TerminalInput input(terminal.readEnd());
    terminal.type("abc");
    EXPECT_EQ(input.next(0).code, 0x1E61);
    input.discard();
    EXPECT_EQ(input.next(0).kind, Event::none);
    terminal.type("d");
    EXPECT_EQ(input.next(0).code, 0x2064);
}

TEST(TerminalInput, ClosedTerminal) {
    FakeTerminal terminal;
    TerminalInput input(terminal.readEnd());
    terminal.type("q\x1b");
    terminal.closeWriter();
    EXPECT_EQ(input.next(-1).code, 0x1071);
    EXPECT_EQ(input.next(-1).code, Key::Esc);  // no more can come: no escape delay
    EXPECT_EQ(input.next(-1).kind, Event::closed);
    EXPECT_EQ(input.next(0).kind, Event::closed);
}

TEST(TerminalInput, SignalsEndTheWait) {
    SessionSignals signals;
    FakeTerminal terminal;
    TerminalInput input(terminal.readEnd());
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        raise(signal);
        EXPECT_EQ(input.next(-1).kind, Event::terminate) << signal;
    }
    raise(SIGWINCH);
    EXPECT_EQ(input.next(-1).kind, Event::resize);
    EXPECT_EQ(input.next(0).kind, Event::none);  // each signal is reported once
    // A wait already blocked wakes up too.
    std::thread sender([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(getpid(), SIGTERM);
    });
    EXPECT_EQ(input.next(-1).kind, Event::terminate);
    sender.join();
}
