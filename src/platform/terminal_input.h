// Reading the keyboard from a terminal file descriptor without spinning: one
// poll() waits on the terminal and on a wake-up pipe that the session signals
// write to, so that a blocked wait ends when the session asks the program to
// stop or the terminal changes size.
#pragma once

#include <chrono>
#include <string>

#include "platform/key_decoder.h"

// SIGTERM, SIGHUP and SIGINT only note a termination request, SIGWINCH a
// resize; both wake a waiting TerminalInput. Installing again is harmless;
// restore puts the previous handlers back.
void installSessionSignals();
void restoreSessionSignals();
// Whether the signal arrived since the last call (and clears it).
bool takeTerminationRequest();
bool takeResizeRequest();

class TerminalInput {
public:
    // Reads from fd (the caller keeps it open); an ESC that no further byte
    // follows within escapeDelay milliseconds is the Escape key.
    explicit TerminalInput(int fd, int escapeDelay = 25);

    KeyDecoder& decoder() { return decoder_; }

    struct Event {
        enum Kind {
            key,        // code holds the key
            resize,     // the terminal changed size
            terminate,  // SIGTERM, SIGHUP or SIGINT arrived
            closed,     // the terminal is gone (end of input or an error)
            none,       // nothing within the time given
        };
        Kind kind;
        KeyCode code;
    };

    // Waits up to timeout milliseconds (-1: as long as it takes; 0: only
    // looks) for the next key or signal.
    Event next(int timeout);

    // Drops everything typed so far.
    void discard();

private:
    bool fill(int timeout);

    int fd_;
    std::chrono::milliseconds escapeDelay_;
    KeyDecoder decoder_;
    std::string buffer_;
    std::chrono::steady_clock::time_point lastByte_;
    bool closed_ = false;
};
