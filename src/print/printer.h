// Printer output: text sent character by character to the printer, each line
// end as carriage return and line feed, with the error dialog that lets the
// user retry a character or abort the printing.
//
// The printer itself is a small door, PrinterPort, held by the session's
// printing part: the real program sets the print spool of the platform, tests
// a recording printer. Every print
// command is one print job (PrintJob), so that a spool sees one job per
// command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The printer status byte answered for every character. A character with any
// bit of errorMask set was not printed.
namespace PrinterStatus {
inline constexpr std::uint8_t timeOut = 0x01;
inline constexpr std::uint8_t ioError = 0x08;
inline constexpr std::uint8_t selected = 0x10;
inline constexpr std::uint8_t outOfPaper = 0x20;
inline constexpr std::uint8_t notBusy = 0x80;
inline constexpr std::uint8_t errorMask = timeOut | ioError | outOfPaper;
// What a printer that took the character answers.
inline constexpr std::uint8_t ready = notBusy | selected;
}  // namespace PrinterStatus

inline bool printerFailed(std::uint8_t status) { return (status & PrinterStatus::errorMask) != 0; }

// The door to the printer. A job is begun, takes bytes one at a time and is
// ended; a port may hold bytes back and deliver them later, so a failure can
// show on a later byte or at the end of the job, never not at all.
class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    // Starts a print job.
    virtual void beginJob() = 0;
    // Takes one byte of the job. Answers the status; with an error bit set the
    // byte was not taken and may be sent again (retry).
    virtual std::uint8_t send(std::uint8_t byte) = 0;
    // Delivers what the job still holds and ends it. Answers the status; with
    // an error bit set the job stays open: endJob again retries delivering it,
    // cancelJob gives it up.
    virtual std::uint8_t endJob() = 0;
    // Ends the job without delivering anything more; what was delivered stays.
    virtual void cancelJob() = 0;
    // How long a character may wait for a busy printer before it is answered
    // with the time-out bit, in the rounds of the printer time-out byte (about
    // a second each).
    virtual void setTimeout(int rounds) { (void)rounds; }
};

struct Printing;
struct Ui;

// Makes port the session's printer (not owned; it must outlive its use) and
// hands it the printer time-out; nullptr leaves no printer, and every
// character is then answered with time-out and I/O error, as a printer that
// is not connected. Returns the previous one.
PrinterPort* installPrinterPort(Printing& printing, PrinterPort* port);
// The session's printer, or the one not connected when there is none.
PrinterPort& printerPort(Printing& printing);

// Writes n + 1 into the printer time-out (printing.printerTimeout; the
// command loop calls it with 5) and hands it to the printer. Cannot fail.
void setPrinterTimeout(Printing& printing, int n);

// One print job on the session's printer, from construction to finish().
// Text printed while it exists goes into this job. A job that goes out of
// scope without finish() (the user aborted) is cancelled: what was sent
// stays. A job made while another one is open joins it.
class PrintJob {
public:
    explicit PrintJob(Printing& printing);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Ends the job. When the printer reports a failure at the end (the spool
    // command failed, the rest could not be written), the error dialog is
    // shown in attribute: Retry delivers the job again. Returns 0 when the job
    // was delivered, 1 when the user aborted. A job that joined an open one
    // returns 0 at once; the outer job delivers.
    int finish(std::uint8_t attribute);

private:
    Printing& printing_;
    bool owner_;
    bool done_ = false;
};

// Sends text to the printer: each line feed as carriage return and line feed,
// every other byte as it is. A byte the printer refuses brings up the error
// dialog in attribute: Retry sends that byte again, Abort stops. Returns 0
// when the whole text was printed, 1 when the user aborted (the rest of the
// text is not sent). Outside a PrintJob the text is a job of its own.
int printString(Printing& printing, std::string_view text, std::uint8_t attribute);

// The dialog shown when the printer reports an error: " Error ", "Error
// Writing to Printer" and the choice of A (abort) or R (retry), sounding two
// tones. Returns 0 for retry, 1 for abort; 1 when the dialog cannot be opened.
int askPrinterError(Ui& ui, std::uint8_t attribute);

// A printer for tests: records the bytes it takes, job by job, and refuses
// bytes or job ends as planned.
class RecordingPrinter : public PrinterPort {
public:
    void beginJob() override;
    std::uint8_t send(std::uint8_t byte) override;
    std::uint8_t endJob() override;
    void cancelJob() override;
    void setTimeout(int rounds) override { timeout = rounds; }

    // The n-th send (from 1, counted over the printer's life) and the
    // times - 1 sends after it answer status.
    void failSend(int n, std::uint8_t status, int times = 1);
    // The next `times` endJob calls answer status.
    void failEnd(std::uint8_t status, int times = 1);

    // Every byte taken, all jobs one after the other.
    std::string taken() const;

    std::vector<std::string> jobs;  // bytes taken, one entry per job begun
    int sends = 0;                  // send calls, refused ones included
    int begins = 0;
    int ends = 0;        // endJob calls, failed ones included
    int cancels = 0;
    int sendsOutsideJob = 0;
    bool inJob = false;
    int timeout = -1;  // the last setTimeout, -1 before any

private:
    int failFrom_ = 0;
    int failCount_ = 0;
    std::uint8_t failStatus_ = 0;
    int endFailures_ = 0;
    std::uint8_t endStatus_ = 0;
};
