// The door between the program and the user's terminal. The real program
// installs the terminal console; tests install the headless one.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "screen/key_codes.h"
#include "screen/text_screen.h"

// A console owns the program's video memory: the 80x25 cells every part of
// the program draws into, which present() brings to the terminal.
class Console {
public:
    Console() { memory_.blank(); }
    virtual ~Console() = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    TextScreen& videoMemory() { return memory_; }
    const TextScreen& videoMemory() const { return memory_; }

    // Brings the terminal up to date with the cells and cursor.
    virtual void present(const TextScreen& screen) = 0;
    // Waits for a key and takes it.
    virtual KeyCode readKey() = 0;
    // The waiting key, left waiting; 0 when none waits. Never blocks.
    virtual KeyCode peekKey() = 0;
    virtual void tone(int hertz, int milliseconds) = 0;
    // Presents the screen first, so that animations are seen.
    virtual void delay(int milliseconds) = 0;
    // 3 colour text, 7 monochrome text, anything else: no text screen.
    virtual int videoMode() const = 0;
    // Hands the terminal to a child process in its normal mode, and takes it
    // back (repainting everything) afterwards.
    virtual void suspend() {}
    virtual void resume() {}
    // Runs a program (no shell between, no arguments) with the terminal handed
    // over as suspend() does; its exit status, or -1 when it cannot be started.
    virtual int runProgram(const char* path) = 0;

    // What to do when the user's session asks the program to end (SIGTERM,
    // SIGHUP, SIGINT): the program sets the same ending as its quit command.
    // Consoles call it from readKey or peekKey, never from a signal handler;
    // it does not return. With no handler set the request is ignored.
    void setTerminationHandler(std::function<void()> handler) { terminationHandler_ = std::move(handler); }
    void runTerminationHandler() {
        if (terminationHandler_) terminationHandler_();
    }

    // What the program's key reads wait for: the question or prompt that is
    // open ("The file OUT.TXT is already exist"); empty in the editor's
    // command loop and at boxes that any key closes. KeyWait (screen.h) sets
    // it around a question's or prompt's key reads, so that a console whose
    // keys run out can say where the program stood.
    const std::string& keyWait() const { return keyWait_; }
    void setKeyWait(std::string wait) { keyWait_ = std::move(wait); }

private:
    TextScreen memory_;
    std::function<void()> terminationHandler_;
    std::string keyWait_;
};
