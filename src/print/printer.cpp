/*
 * Routes all printing through the session's PrinterPort, or through one shared disconnected
 * printer when none is installed. PrintJob counts open jobs in printing.openJobs; only the
 * outermost job begins, ends or cancels the port's job, so printString calls inside a larger print
 * join it. printString and PrintJob::finish retry a failing byte or job end for as long as
 * askPrinterError answers retry. RecordingPrinter records the bytes of each job and fails sends or
 * job ends as planned.
 */
#include "print/printer.h"

#include "print/printing.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "ui/popup_window.h"

namespace {

// No printer installed: every character times out, as on a port with nothing
// plugged in.
class DisconnectedPrinter : public PrinterPort {
public:
    void beginJob() override {}
    // Both bits fall in errorMask, so every byte fails and the user is asked until they abort.
    std::uint8_t send(std::uint8_t) override { return PrinterStatus::timeOut | PrinterStatus::ioError; }
    std::uint8_t endJob() override { return PrinterStatus::ready; }
    void cancelJob() override {}
};

// Sends one byte until the printer takes it or the user aborts. 0 or 1.
int sendChecked(Printing& printing, std::uint8_t byte, std::uint8_t attribute) {
    // Retry sends the same byte again; the loop ends only when it is taken or the user aborts.
    while (printerFailed(printerPort(printing).send(byte))) {
        if (askPrinterError(printing, attribute) != 0) return 1;
    }
    return 0;
}

}  // namespace

PrinterPort* installPrinterPort(Printing& printing, PrinterPort* port) {
    PrinterPort* previous = printing.printer;
    printing.printer = port;
    // A new port gets the current time-out at once.
    if (port != nullptr) port->setTimeout(printing.printerTimeout);
    return previous;
}

PrinterPort& printerPort(Printing& printing) {
    // It keeps nothing: one serves every session.
    static DisconnectedPrinter disconnected;
    return printing.printer != nullptr ? *printing.printer : disconnected;
}

void setPrinterTimeout(Printing& printing, int n) {
    // setPrinterTimeout(printing, 5) stores 6; the cast keeps only the low 8 bits of n + 1.
    printing.printerTimeout = static_cast<std::uint8_t>(n + 1);
    printerPort(printing).setTimeout(printing.printerTimeout);
}

// The outermost open job owns the port's job.
PrintJob::PrintJob(Printing& printing) : printing_(printing), owner_(printing.openJobs == 0) {
    ++printing_.openJobs;
    if (owner_) printerPort(printing_).beginJob();
}

PrintJob::~PrintJob() {
    // An owner dropped without finish cancels the port's job; a joined job leaves the port alone.
    if (!done_ && owner_) printerPort(printing_).cancelJob();
    --printing_.openJobs;
}

int PrintJob::finish(std::uint8_t attribute) {
    // A second finish does nothing and returns 0.
    if (done_) return 0;
    done_ = true;
    if (!owner_) return 0;
    while (printerFailed(printerPort(printing_).endJob())) {
        if (askPrinterError(printing_, attribute) != 0) {
            // Abort cancels the still open job, as the port requires after a failed end.
            printerPort(printing_).cancelJob();
            return 1;
        }
    }
    return 0;
}

int printString(Printing& printing, std::string_view text, std::uint8_t attribute) {
    // When no job is open this becomes a job of its own, finished below.
    PrintJob job(printing);
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        // The status of the line end's two bytes is checked like any other:
        // a refused line end would otherwise run two lines together unseen.
        if (byte == '\n') {
            // The carriage return must be taken before the line feed is sent.
            if (sendChecked(printing, '\r', attribute) != 0 || sendChecked(printing, '\n', attribute) != 0) return 1;
        } else if (sendChecked(printing, byte, attribute) != 0) {
            return 1;
        }
    }
    return job.finish(attribute);
}

int askPrinterError(Ui& ui, std::uint8_t attribute) {
    const CursorPosition saved = getCursorPosition(ui, 0);
    PopupHandle window = openPopup(ui, {16, 40, 21, 75}, messageStyle(attribute, 3));
    // Answering abort when the window cannot open keeps callers from retrying forever.
    if (!window) return 1;
    setPopupTitle(ui, *window, " Error ");
    tone(ui, 250, 100);
    tone(ui, 600, 100);
    putWindowText(ui, *window, "Error Writing to Printer", attribute, 0, -1);
    putWindowText(ui, *window, "A Abort", attribute, 1, 1);
    putWindowText(ui, *window, "R Retry operation", attribute, 2, 1);
    putWindowText(ui, *window, "Enter R or A :", attribute, 3, 1);
    setCursorPosition(ui, 20, 56, 0);
    const KeyWait wait(ui, "Error Writing to Printer");
    int answer = -1;
    while (answer < 0) {
        // Only the low byte of the key is looked at; keys other than A, a, R and r are ignored.
        switch (readKey(ui) & 0xFF) {
            case 'A':
            case 'a': answer = 1; break;
            case 'R':
            case 'r': answer = 0; break;
            default: break;
        }
    }
    setCursorPosition(ui, saved.row, saved.column, 0);
    closePopup(window);
    return answer;
}

void RecordingPrinter::beginJob() {
    ++begins;
    inJob = true;
    // Each begun job gets its own entry for the bytes that follow.
    jobs.emplace_back();
}

std::uint8_t RecordingPrinter::send(std::uint8_t byte) {
    ++sends;
    // After failSend(3, s, 2), the third and fourth sends answer s; refused bytes count in sends
    // but are not recorded.
    if (failCount_ > 0 && sends >= failFrom_ && sends < failFrom_ + failCount_) return failStatus_;
    if (!inJob) {
        ++sendsOutsideJob;
        // A byte sent outside a job starts an entry of its own.
        jobs.emplace_back();
    }
    jobs.back() += static_cast<char>(byte);
    return PrinterStatus::ready;
}

std::uint8_t RecordingPrinter::endJob() {
    ++ends;
    if (endFailures_ > 0) {
        --endFailures_;
        // A failed end keeps inJob set, since the job stays open until it ends or is cancelled.
        return endStatus_;
    }
    inJob = false;
    return PrinterStatus::ready;
}

void RecordingPrinter::cancelJob() {
    ++cancels;
    // Bytes already recorded for the cancelled job stay in jobs.
    inJob = false;
}

void RecordingPrinter::failSend(int n, std::uint8_t status, int times) {
    failFrom_ = n;
    failCount_ = times;
    failStatus_ = status;
}

void RecordingPrinter::failEnd(std::uint8_t status, int times) {
    endFailures_ = times;
    endStatus_ = status;
}

std::string RecordingPrinter::taken() const {
    std::string all;
    for (const std::string& job : jobs) all += job;
    return all;
}
