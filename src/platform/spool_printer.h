// The printer of the real program: a print destination named by
// TABULON_PRINTER, either a file or device path (opened for appending) or
// "|command", a pipe into that command run by /bin/sh. Each print job is one
// opening of the destination, so "|lp" queues one spool job per print command.
//
// Errors become the printer status bits: a destination that cannot be opened
// or written, or a command that ends with a non-zero status, is an I/O error;
// a full disk is out of paper; a destination that takes nothing for the time
// the printer time-out allows is a time-out. Bytes are written in chunks, so
// an error may show on a later byte or at the end of the job; nothing taken
// is lost: a retry opens the destination again and writes what is still held
// (for a command, the whole job again, since a failed command printed
// nothing).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "print/printer.h"

// The destination the environment names: TABULON_PRINTER, or "|lp" when it is
// unset or empty.
std::string printerDestination(const char* environmentValue);

class SpoolPrinter : public PrinterPort {
public:
    explicit SpoolPrinter(std::string destination);
    ~SpoolPrinter() override;
    SpoolPrinter(const SpoolPrinter&) = delete;
    SpoolPrinter& operator=(const SpoolPrinter&) = delete;

    void beginJob() override;
    std::uint8_t send(std::uint8_t byte) override;
    std::uint8_t endJob() override;
    void cancelJob() override;
    // Each round of the time-out is a second; 0 counts as 256 rounds.
    void setTimeout(int rounds) override;
    // The same limit in finer steps.
    void setWaitLimit(std::chrono::milliseconds limit) { waitLimit_ = limit; }

    const std::string& destination() const { return destination_; }
    bool isCommand() const { return isCommand_; }

    // Bytes gathered before they are written.
    static constexpr std::size_t chunkSize = 4096;

private:
    std::uint8_t open();
    // Writes the held bytes not yet written; the status.
    std::uint8_t deliver();
    // Closes the destination; a command is waited for up to the limit.
    // Returns ready, timeOut (still running) or ioError (failed).
    std::uint8_t close();
    // Closes after a failed write: the command is stopped and forgotten.
    void drop();
    // Lets a running command end on its own for `patience`, then kills its
    // process group.
    void stopChild(std::chrono::milliseconds patience);

    std::string destination_;
    bool isCommand_ = false;
    std::string command_;
    int fd_ = -1;
    pid_t child_ = -1;
    bool inJob_ = false;
    // Bytes taken in this job and not yet known to be delivered; written_ of
    // them went into the open destination. A command's job keeps every byte
    // until the command has succeeded.
    std::string held_;
    std::size_t written_ = 0;
    std::chrono::milliseconds waitLimit_{20000};
};
