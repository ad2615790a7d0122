// Drives a real program in a real terminal for end-to-end tests: a tmux
// server of its own (so tests run side by side), one 80x25 pane running the
// program, keys sent by tmux name, the screen read back as UTF-8 lines.
//
//   SKIP_WITHOUT_TMUX();
//   TmuxSession session({.args = {"SALES.DBF"}, .workingDirectory = dir});
//   ASSERT_TRUE(session.waitFor("Total :"));
//   session.sendKeys({"Down", "F10"});
//   EXPECT_EQ(session.waitForExit(), 0);
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#define SKIP_WITHOUT_TMUX()                                                   \
    do {                                                                      \
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed"; \
    } while (false)

struct TmuxOptions {
    // The program and its arguments; the program defaults to the editor.
    std::string program;
    std::vector<std::string> args;
    // Extra environment; LANG defaults to C.UTF-8 and TERM to term.
    std::vector<std::pair<std::string, std::string>> env;
    // Where the program starts; empty: the tests' current directory.
    std::string workingDirectory;
    std::string term = "xterm-256color";
    int columns = 80;
    int rows = 25;
};

class TmuxSession {
public:
    using Timeout = std::chrono::milliseconds;
    static constexpr Timeout defaultTimeout{10000};

    // Whether tmux can be run here.
    static bool available();

    // Starts the server and the program. A line "[session start]" is written
    // to the terminal before the program starts, so that a test can see what
    // the program leaves behind on the normal screen; once it has ended, the
    // terminal stays as the program left it.
    explicit TmuxSession(TmuxOptions options = {});
    // Ends the program and the server.
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }

    // Keys by tmux name ("Enter", "Escape", "F1", "C-s", "M-x", "PPage",
    // "C-Left", "BSpace", "IC", "DC"), or runs of characters ("abc").
    void sendKeys(const std::vector<std::string>& keys);
    // Characters sent as they are, never taken for key names.
    void sendText(std::string_view text);
    // Bytes written to the terminal as if the terminal sent them ("\x1b[2~").
    void sendBytes(std::string_view bytes);

    // Waits until text is on the screen (true) or the time is up (false).
    bool waitFor(std::string_view text, Timeout timeout = defaultTimeout);
    // Waits until text is on the screen at least times times.
    bool waitForCount(std::string_view text, int times, Timeout timeout = defaultTimeout);
    // Waits until text is no longer on the screen.
    bool waitForGone(std::string_view text, Timeout timeout = defaultTimeout);
    // Waits until the screen (text, colours and cursor) has stayed the same
    // for `quiet`: the program has drawn all it draws for now. False when it
    // still changes after timeout.
    bool waitForStable(Timeout quiet = Timeout{300}, Timeout timeout = defaultTimeout);

    // The screen, one UTF-8 line per row, trailing blanks removed.
    std::vector<std::string> screen() const;
    std::string screenText() const;  // the lines joined with newlines
    // The screen with the colours and attributes as SGR escape sequences.
    std::string screenWithAttributes() const;
    // Row and column of the cursor, and whether tmux shows it.
    struct Cursor {
        int row;
        int column;
        bool visible;
    };
    Cursor cursor() const;

    // The program's exit status once it has ended, or nothing when it is
    // still running after timeout. A program killed by signal s gives 128 + s.
    std::optional<int> waitForExit(Timeout timeout = defaultTimeout);
    // Process id of the program (a child of the pane's shell), or -1.
    int programPid() const;
    // Resizes the terminal.
    void resize(int columns, int rows);

    // Runs a tmux command against this server; its standard output.
    std::string tmux(const std::vector<std::string>& args) const;

private:
    std::string socket_;
    std::string socketPath_;
    std::string configFile_;
    std::string statusFile_;
    bool started_ = false;
};
