/*
 * Drives the printing code against a recording printer and a headless console whose queued keys
 * answer the printer error dialog. Each test builds a console, a Printing session over it and,
 * usually, an InstalledRecorder that stays the session's printer until the end of its scope.
 * Outcomes are read from the recorder's counters (sends, begins, ends, cancels, jobs) and from the
 * console's tones and snapshots. A result of 0 means the text went out and 1 means the user chose
 * Abort.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "print/printer.h"
#include "print_test_support.h"
#include "screen/screen.h"

using namespace printtest;

namespace {

// The two tones the console records each time the printer error dialog opens; the tests compare
// against it whole.
const std::vector<std::pair<int, int>> kBeep = {{250, 100}, {600, 100}};
// The attribute passed to every print call; the error dialog is drawn in it, as the layout test
// checks cell by cell.
constexpr std::uint8_t kAttr = 0x4F;

}  // namespace

// The console holds no keys, so any dialog here would find nothing to read; the empty tone list
// proves none opened.
TEST(PrintString, LineFeedGoesAsCarriageReturnAndLineFeed) {
    HeadlessConsole console;
    Printing printing(console);
    InstalledRecorder printer(printing);
    EXPECT_EQ(printString(printing, "one\ntwo\n\nthree\n", kAttr), 0);
    // The four line feeds each gain a carriage return in front, so 16 characters of text become 20
    // on the wire.
    EXPECT_EQ(printer.taken(), "one\r\ntwo\r\n\r\nthree\r\n");
    EXPECT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.ends, 1);
    // A single printString outside any PrintJob opens and delivers its own job, so it is closed
    // when the call returns.
    EXPECT_FALSE(printer.inJob);
    EXPECT_TRUE(console.tones.empty());
    // Other control characters go as they are.
    EXPECT_EQ(printString(printing, "\f\r\x1b", kAttr), 0);
    // Only line feed is rewritten: form feed, carriage return and escape arrive byte for byte as a
    // new job.
    EXPECT_EQ(printer.jobs.back(), "\f\r\x1b");
}

TEST(PrintString, RefusedCharacterAsksRetryOrAbort) {
    struct Case {
        const char* keys;
        // failures counts consecutive refusals, so with 2 the fifth character is refused on its
        // first and its second try.
        int failures;  // sends refused from the fifth on
        int result;
        const char* taken;
        int sends;
        int dialogs;
    } cases[] = {
        {"R", 1, 0, "abcdefgh", 9, 1},          // the fifth character again, then the rest
        {"r", 1, 0, "abcdefgh", 9, 1},
        {"A", 1, 1, "abcd", 5, 1},              // nothing more is sent
        {"a", 1, 1, "abcd", 5, 1},
        {"rr", 2, 0, "abcdefgh", 10, 2},        // refused again: asked again
        {"ra", 2, 1, "abcd", 6, 2},
        {"xq1<Enter><Esc><Space>R", 1, 0, "abcdefgh", 9, 1},  // other keys leave the dialog open
    };
    // Each case gets a fresh console, session and recorder, so counts never carry over from one
    // case to the next.
    for (const Case& c : cases) {
        WatchingConsole console(c.keys);
        Printing printing(console);
        InstalledRecorder printer(printing);
        // Tracing the first case: sends 1 to 4 succeed, send 5 ('e') is refused, "R" retries it,
        // and the remaining four sends succeed, which gives 9 sends in all.
        printer.failSend(5, PrinterStatus::outOfPaper, c.failures);
        EXPECT_EQ(printString(printing, "abcdefgh", kAttr), c.result) << c.keys;
        EXPECT_EQ(printer.taken(), c.taken) << c.keys;
        EXPECT_EQ(printer.sends, c.sends) << c.keys;
        // Every dialog sounds both tones, so the tone count is twice the number of times the
        // dialog opened.
        EXPECT_EQ(console.tones.size(), 2u * static_cast<std::size_t>(c.dialogs)) << c.keys;
        // No key may be left queued, which shows the dialog read each of them, the ignored ones
        // included.
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
        // Every key was read with the dialog on the screen.
        for (const Snapshot& seen : console.seen) {
            EXPECT_EQ(seen.text(17, 46, 24), "Error Writing to Printer") << c.keys;
        }
        EXPECT_EQ(printer.cancels, c.result) << c.keys;  // an aborted job is given up
        EXPECT_FALSE(printer.inJob) << c.keys;
    }
}

// Each of these statuses on the only send must open the dialog; the queued "a" aborts it, so
// nothing is taken.
TEST(PrintString, EveryErrorBitIsAFailure) {
    for (std::uint8_t status : {PrinterStatus::timeOut, PrinterStatus::ioError, PrinterStatus::outOfPaper,
                                std::uint8_t(PrinterStatus::ioError | PrinterStatus::selected)}) {
        HeadlessConsole console("a");
        Printing printing(console);
        InstalledRecorder printer(printing);
        printer.failSend(1, status);
        EXPECT_EQ(printString(printing, "x", kAttr), 1) << int(status);
        EXPECT_EQ(printer.taken(), "");
    }
    // Busy, acknowledge and selected alone are not looked at.
    HeadlessConsole console;
    Printing printing(console);
    InstalledRecorder printer(printing);
    // The printer refuses the send with a status that has none of the three error bits, and the
    // character still counts as printed.
    printer.failSend(1, 0xD6);
    EXPECT_EQ(printString(printing, "x", kAttr), 0);
}

// On the wire "abc\nd" is a, b, c, CR, LF, d, so send 4 is the carriage return and send 5 the line
// feed.
TEST(PrintString, RefusedLineEndIsAskedAbout) {
    // A refused carriage return or line feed would run two lines together,
    // so it is retried like any other character.
    struct Case { int failAt; const char* keys; int result; const char* taken; } cases[] = {
        {4, "r", 0, "abc\r\nd"},
        {5, "r", 0, "abc\r\nd"},
        {4, "a", 1, "abc"},
        {5, "a", 1, "abc\r"},
    };
    for (const Case& c : cases) {
        HeadlessConsole console(c.keys);
        Printing printing(console);
        InstalledRecorder printer(printing);
        printer.failSend(c.failAt, PrinterStatus::timeOut);
        // When the line feed is refused and the user aborts, the carriage return already sent
        // stays taken, which gives "abc\r".
        EXPECT_EQ(printString(printing, "abc\nd", kAttr), c.result) << c.failAt << c.keys;
        EXPECT_EQ(printer.taken(), c.taken) << c.failAt << c.keys;
    }
}

TEST(PrintString, FailureAtTheEndOfTheJob) {
    {
        HeadlessConsole console("r");
        Printing printing(console);
        InstalledRecorder printer(printing);
        // Every send succeeds here; only delivering the finished job fails.
        printer.failEnd(PrinterStatus::ioError);
        EXPECT_EQ(printString(printing, "abc", kAttr), 0);
        EXPECT_EQ(printer.ends, 2);  // retried delivering the job
        EXPECT_EQ(printer.cancels, 0);
        // The end-of-job failure goes through the same dialog and tones as a refused character.
        EXPECT_EQ(console.tones, kBeep);
    }
    {
        HeadlessConsole console("a");
        Printing printing(console);
        InstalledRecorder printer(printing);
        printer.failEnd(PrinterStatus::ioError);
        // Aborting at delivery returns 1 and cancels the job instead of ending it a second time.
        EXPECT_EQ(printString(printing, "abc", kAttr), 1);
        EXPECT_EQ(printer.ends, 1);
        EXPECT_EQ(printer.cancels, 1);
    }
}

// A PrintJob scope gathers every printString made while it is open; nothing reaches the printer as
// a job until the outermost one finishes.
TEST(PrintJob, TextsOfOneCommandAreOneJob) {
    HeadlessConsole console;
    Printing printing(console);
    InstalledRecorder printer(printing);
    {
        PrintJob job(printing);
        EXPECT_EQ(printString(printing, "first\n", kAttr), 0);
        EXPECT_EQ(printString(printing, "second", kAttr), 0);
        // Nothing is delivered while the outer job is open, even after two separate printString
        // calls.
        EXPECT_EQ(printer.ends, 0);
        {
            PrintJob inner(printing);  // joins the open job
            EXPECT_EQ(printString(printing, "!", kAttr), 0);
            EXPECT_EQ(inner.finish(kAttr), 0);
        }
        // Finishing the inner scope delivered nothing, since it only joined the job that was
        // already open.
        EXPECT_EQ(printer.ends, 0);
        EXPECT_EQ(job.finish(kAttr), 0);
    }
    EXPECT_EQ(printer.begins, 1);
    EXPECT_EQ(printer.ends, 1);
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0], "first\r\nsecond!");
    EXPECT_EQ(printer.sendsOutsideJob, 0);

    // Texts printed one by one outside a job are a job each.
    EXPECT_EQ(printString(printing, "a", kAttr), 0);
    EXPECT_EQ(printString(printing, "b", kAttr), 0);
    // Each bare call began and ended one job, adding two to the single job above.
    EXPECT_EQ(printer.begins, 3);
    EXPECT_EQ(printer.ends, 3);

    // A job left without finishing is given up, and nothing is delivered.
    {
        PrintJob job(printing);
        EXPECT_EQ(printString(printing, "c", kAttr), 0);
    }
    // Leaving the scope without finish() cancels the job, and the end count does not move.
    EXPECT_EQ(printer.cancels, 1);
    EXPECT_EQ(printer.ends, 3);
}

TEST(PrintString, NoPrinterIsAPrinterNotConnected) {
    HeadlessConsole console("a");
    Printing printing(console);
    // A null port leaves the session with no printer for the scope's lifetime; printing still
    // opens the error dialog, and "a" aborts.
    ScopedPrinter none(printing, nullptr);
    EXPECT_EQ(printString(printing, "x", kAttr), 1);
    EXPECT_EQ(console.tones, kBeep);
}

TEST(PrinterTimeout, WrittenAsOneMoreAndHandedToThePrinter) {
    HeadlessConsole console;
    Printing printing(console);
    RecordingPrinter printer;
    ScopedPrinter scope(printing, &printer);
    // The stored value and the one the printer receives are one more than the value asked for, 5
    // giving 6.
    setPrinterTimeout(printing, 5);
    EXPECT_EQ(printing.printerTimeout, 6);
    EXPECT_EQ(printer.timeout, 6);
    setPrinterTimeout(printing, 19);
    RecordingPrinter later;
    // Installing a port hands it the session's current timeout, so this printer gets 20 from the
    // earlier call with 19.
    ScopedPrinter laterScope(printing, &later);
    EXPECT_EQ(later.timeout, 20);  // a printer installed later gets it too
}

TEST(AskPrinterError, DialogLayoutAndRestore) {
    WatchingConsole console("r");
    Printing printing(console);
    paintPattern(printing);
    setCursorPosition(printing, 3, 7);
    // A copy of the patterned screen, to show that closing the dialog puts back every cell.
    const TextScreen before = printing.video();
    EXPECT_EQ(askPrinterError(printing, kAttr), 0);
    ASSERT_EQ(console.seen.size(), 1u);
    const Snapshot& shown = console.seen[0];

    // Frame style 3 over rows 16-21, columns 40-75.
    EXPECT_EQ(shown.character(16, 40), 0xD6);
    EXPECT_EQ(shown.character(16, 75), 0xB7);
    EXPECT_EQ(shown.character(21, 40), 0xD3);
    EXPECT_EQ(shown.character(21, 75), 0xBD);
    EXPECT_EQ(shown.character(18, 40), 0xBA);
    EXPECT_EQ(shown.character(16, 41), 0xC4);
    EXPECT_EQ(shown.text(16, 54, 7), " Error ");
    EXPECT_EQ(shown.text(17, 41, 34), "     Error Writing to Printer     ");
    EXPECT_EQ(shown.text(18, 41, 34), " A Abort                          ");
    EXPECT_EQ(shown.text(19, 41, 34), " R Retry operation                ");
    EXPECT_EQ(shown.text(20, 41, 34), " Enter R or A :                   ");
    for (int row = 16; row <= 21; ++row) {
        for (int column = 40; column <= 75; ++column) {
            EXPECT_EQ(shown.attribute(row, column), kAttr) << row << "," << column;
        }
    }
    // The cursor waits just after " Enter R or A :", which begins at column 41 and is 15
    // characters long, so it stands at column 56.
    EXPECT_EQ(shown.screen.cursorRow, 20);
    EXPECT_EQ(shown.screen.cursorColumn, 56);
    EXPECT_EQ(console.tones, kBeep);

    // Closed: the screen and the cursor are as before.
    EXPECT_EQ(printing.video().cells, before.cells);
    EXPECT_EQ(printing.video().cursorRow, 3);
    EXPECT_EQ(printing.video().cursorColumn, 7);
}

// Keys other than A or R, in either case, are read and ignored; the dialog keeps waiting until one
// of the two arrives.
TEST(AskPrinterError, Answers) {
    struct Case { const char* keys; int answer; } cases[] = {
        {"A", 1}, {"a", 1}, {"R", 0}, {"r", 0},
        {"<F10><Enter>zA", 1},
        {"<Esc><A-r>R", 0},  // Alt-R has no character: not an answer
    };
    for (const Case& c : cases) {
        HeadlessConsole console(c.keys);
        Printing printing(console);
        EXPECT_EQ(askPrinterError(printing, kAttr), c.answer) << c.keys;
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
    }
}
