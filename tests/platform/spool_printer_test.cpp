/*
 * Exercises SpoolPrinter, which takes a print job byte by byte through beginJob, send and endJob.
 * It writes the job either by appending to a file or into a shell command given after a leading |.
 * The tests trace how failures come back as status bytes. A failing command or one that stops
 * reading gives ioError, a full device gives outOfPaper, and a stalled command gives timeOut.
 * Retrying send or endJob once the cause is gone delivers the held bytes with none doubled.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "../table/table_test_support.h"
#include "platform/spool_printer.h"

using tabletest::readBytes;
using tabletest::shellQuote;
using tabletest::TempDir;

namespace {

// Sends every byte; the first refused byte's status, or ready.
std::uint8_t sendAll(SpoolPrinter& printer, const std::string& bytes) {
    for (char c : bytes) {
        const std::uint8_t status = printer.send(static_cast<std::uint8_t>(c));
        if (printerFailed(status)) return status;
    }
    return PrinterStatus::ready;
}

std::string pattern(std::size_t n) {
    std::string text;
    // Bytes run 0, 1, …, 250, 0, 1, …, and include zero bytes. A dropped, doubled or reordered
    // stretch therefore changes the content, and the whole-file comparisons catch it.
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>(i % 251);
    return text;
}

// When a byte fails, the helper returns that status without calling endJob, so the job stays open
// for the caller to cancel or retry.
std::uint8_t printJob(SpoolPrinter& printer, const std::string& bytes) {
    printer.beginJob();
    const std::uint8_t sent = sendAll(printer, bytes);
    if (printerFailed(sent)) return sent;
    return printer.endJob();
}

}  // namespace

TEST(SpoolPrinter, Destination) {
    // A missing or empty setting falls back to the lp command. Any other value passes through
    // unchanged, whether it is a device path or a |command.
    EXPECT_EQ(printerDestination(nullptr), "|lp");
    EXPECT_EQ(printerDestination(""), "|lp");
    EXPECT_EQ(printerDestination("/dev/usb/lp0"), "/dev/usb/lp0");
    EXPECT_EQ(printerDestination("|lpr -P office"), "|lpr -P office");
    // Only a leading | makes a destination a command; a plain path is a file.
    EXPECT_TRUE(SpoolPrinter("|lp").isCommand());
    EXPECT_FALSE(SpoolPrinter("/tmp/out.prn").isCommand());
}

TEST(SpoolPrinter, FileIsAppendedJobByJob) {
    TempDir dir;
    const std::string path = dir.file("printout.prn");
    SpoolPrinter printer(path);
    EXPECT_EQ(printJob(printer, "first\r\n"), PrinterStatus::ready);
    EXPECT_EQ(readBytes(path), "first\r\n");
    // Three full chunks plus 17 bytes, so the job spans several whole chunks and a partial one.
    const std::string big = pattern(3 * SpoolPrinter::chunkSize + 17);
    EXPECT_EQ(printJob(printer, big), PrinterStatus::ready);
    EXPECT_TRUE(readBytes(path) == "first\r\n" + big);

    // An existing file keeps what it held.
    SpoolPrinter again(path);
    // A second printer on the same path appends the form feed after the earlier jobs rather than
    // truncating the file.
    EXPECT_EQ(printJob(again, "\f"), PrinterStatus::ready);
    EXPECT_TRUE(readBytes(path) == "first\r\n" + big + "\f");
}

TEST(SpoolPrinter, CommandGetsOneRunPerJob) {
    TempDir dir;
    const std::string out = dir.file("out.txt");
    const std::string runs = dir.file("runs.txt");
    // The command logs one line per run and appends its input, so runs.txt counts how many times
    // the command was started.
    SpoolPrinter printer("|echo run >> " + shellQuote(runs) + "; cat >> " + shellQuote(out));
    EXPECT_EQ(printJob(printer, "page one\r\n\f"), PrinterStatus::ready);
    EXPECT_EQ(readBytes(out), "page one\r\n\f");
    // 200000 bytes cannot sit in the pipe at once, so the command has to be reading while the job
    // is still being sent.
    const std::string big = pattern(200000);  // more than a pipe holds
    EXPECT_EQ(printJob(printer, big), PrinterStatus::ready);
    EXPECT_TRUE(readBytes(out) == "page one\r\n\f" + big);
    // Two jobs give two lines: the command runs once per job, not once per chunk or per send.
    EXPECT_EQ(readBytes(runs), "run\nrun\n");
}

TEST(SpoolPrinter, CatIntoFile) {
    TempDir dir;
    const std::string out = dir.file("cat.txt");
    SpoolPrinter printer("|cat > " + shellQuote(out));
    EXPECT_EQ(printJob(printer, "Tabulon\r\n"), PrinterStatus::ready);
    EXPECT_EQ(readBytes(out), "Tabulon\r\n");
}

TEST(SpoolPrinter, FailingCommandIsAnIoError) {
    // A nonzero exit, a failed redirection, an unknown command and an empty command after | must
    // each end in ioError.
    const char* commands[] = {"|exit 3", "|cat > /nonexistent-tabulon-dir/x", "|no-such-command-tabulon-test", "|"};
    for (const char* command : commands) {
        SpoolPrinter printer(command);
        printer.beginJob();
        // Sending still reports ready; the failure only shows when the job ends.
        EXPECT_EQ(sendAll(printer, "some text\r\n"), PrinterStatus::ready) << command;
        EXPECT_EQ(printer.endJob(), PrinterStatus::ioError) << command;
        EXPECT_EQ(printer.endJob(), PrinterStatus::ioError) << command;  // tried again: fails again
        // cancelJob drops the job that endJob could not finish.
        printer.cancelJob();
    }
}

TEST(SpoolPrinter, CommandThatStopsReadingIsAnIoError) {
    // The command ends at once: writing into it fails (EPIPE), it does not
    // end the program.
    SpoolPrinter printer("|exit 0");
    printer.beginJob();
    // A million bytes are far more than the command can take before it exits, so some write must
    // hit the closed pipe.
    EXPECT_EQ(sendAll(printer, pattern(1000000)), PrinterStatus::ioError);
    printer.cancelJob();
}

TEST(SpoolPrinter, RetryRunsTheCommandAgainWithTheWholeJob) {
    TempDir dir;
    const std::string flag = dir.file("ready");
    const std::string out = dir.file("out.txt");
    // The command copies its input only once the flag file exists, so the first run fails and the
    // second run delivers the data.
    SpoolPrinter printer("|test -e " + shellQuote(flag) + " && cat > " + shellQuote(out));
    printer.beginJob();
    const std::string text = pattern(3000);  // held until the end of the job
    EXPECT_EQ(sendAll(printer, text), PrinterStatus::ready);
    EXPECT_EQ(printer.endJob(), PrinterStatus::ioError);
    tabletest::writeBytes(flag, "");
    // The retry runs the command again and feeds it all 3000 bytes from the start of the job.
    EXPECT_EQ(printer.endJob(), PrinterStatus::ready);
    EXPECT_TRUE(readBytes(out) == text);
}

TEST(SpoolPrinter, UnwritablePathIsAnIoErrorUntilItCanBeOpened) {
    TempDir dir;
    const std::string folder = dir.file("missing");
    const std::string path = folder + "/printout.prn";
    SpoolPrinter printer(path);
    printer.beginJob();
    EXPECT_EQ(sendAll(printer, "abc"), PrinterStatus::ready);  // held until the end of the job
    EXPECT_EQ(printer.endJob(), PrinterStatus::ioError);
    std::filesystem::create_directory(folder);
    EXPECT_EQ(printer.endJob(), PrinterStatus::ready);  // retry opens it again
    EXPECT_EQ(readBytes(path), "abc");

    // Failing in the middle of a job: the refused byte and the ones held
    // before it arrive after the retry, nothing twice.
    const std::string other = dir.file("gone") + "/p.prn";
    SpoolPrinter middle(other);
    middle.beginJob();
    const std::string text = pattern(SpoolPrinter::chunkSize + 10);
    std::size_t i = 0;
    std::uint8_t status = PrinterStatus::ready;
    for (; i < text.size(); ++i) {
        status = middle.send(static_cast<std::uint8_t>(text[i]));
        if (printerFailed(status)) break;
    }
    EXPECT_EQ(status, PrinterStatus::ioError);
    // Sends 0 to chunkSize - 1 succeed, and the refusal comes on the byte at index chunkSize, just
    // after one full chunk.
    EXPECT_EQ(i, SpoolPrinter::chunkSize);
    std::filesystem::create_directory(dir.file("gone"));
    // Sending resumes with the refused byte itself, since i still points at it. The final
    // comparison then shows that nothing was written twice.
    for (; i < text.size(); ++i) ASSERT_EQ(middle.send(static_cast<std::uint8_t>(text[i])), PrinterStatus::ready);
    EXPECT_EQ(middle.endJob(), PrinterStatus::ready);
    EXPECT_TRUE(readBytes(other) == text);
}

TEST(SpoolPrinter, FullDiskIsOutOfPaper) {
    // /dev/full refuses every write with a no-space error, which the printer reports as
    // outOfPaper.
    SpoolPrinter printer("/dev/full");
    EXPECT_EQ(printJob(printer, "abc"), PrinterStatus::outOfPaper);
    printer.cancelJob();

    // A file size limit stands for a disk that fills up halfway: the byte
    // refused and those held before it follow once there is room again.
    TempDir dir;
    const std::string path = dir.file("limited.prn");
    SpoolPrinter limited(path);
    const std::string text = pattern(10000);
    limited.beginJob();
    std::size_t i = 0;
    std::uint8_t status = PrinterStatus::ready;
    {
        // The limit holds only inside this block. While it is alive the file stops at 6000 bytes,
        // and after it is gone the same printer carries on.
        tabletest::FileSizeLimit limit(6000);
        for (; i < text.size(); ++i) {
            status = limited.send(static_cast<std::uint8_t>(text[i]));
            if (printerFailed(status)) break;
        }
    }
    EXPECT_EQ(status, PrinterStatus::outOfPaper);
    // Exactly the 6000 bytes that fit were written, and nothing from past the limit.
    EXPECT_EQ(readBytes(path).size(), 6000u);
    for (; i < text.size(); ++i) ASSERT_EQ(limited.send(static_cast<std::uint8_t>(text[i])), PrinterStatus::ready);
    EXPECT_EQ(limited.endJob(), PrinterStatus::ready);
    EXPECT_TRUE(readBytes(path) == text);
}

TEST(SpoolPrinter, StalledCommandTimesOut) {
    SpoolPrinter printer("|exec sleep 30");
    // A 100 ms limit against a command that never reads turns the full pipe into timeOut instead
    // of a 30-second block.
    printer.setWaitLimit(std::chrono::milliseconds(100));
    printer.beginJob();
    EXPECT_EQ(sendAll(printer, pattern(1000000)), PrinterStatus::timeOut);
    printer.cancelJob();  // stops the command instead of waiting for it
}

TEST(SpoolPrinter, CommandOutputStaysOffTheScreen) {
    TempDir dir;
    const std::string captured = dir.file("stdout.txt");
    // Both streams are flushed before redirecting, so earlier buffered output does not land in the
    // captured file.
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(1);
    const int savedErr = dup(2);
    FILE* file = std::fopen(captured.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // Descriptors 1 and 2 now both point at the file, so anything the command printed to its
    // inherited outputs would show up there.
    dup2(fileno(file), 1);
    dup2(fileno(file), 2);
    SpoolPrinter printer("|cat; echo request id is 7; echo warning >&2");
    const std::uint8_t status = printJob(printer, "text for the printer\n");
    // The real outputs are restored before any expectation runs, so gtest's own messages are not
    // captured.
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    std::fclose(file);
    EXPECT_EQ(status, PrinterStatus::ready);
    // An empty file shows that neither the command's stdout nor its stderr reached the program's
    // descriptors 1 and 2.
    EXPECT_EQ(readBytes(captured), "");
}

TEST(SpoolPrinter, EmptyJobOpensNothing) {
    TempDir dir;
    const std::string path = dir.file("never.prn");
    SpoolPrinter printer(path);
    EXPECT_EQ(printJob(printer, ""), PrinterStatus::ready);
    // With no bytes sent, endJob still reports ready, yet the file is never created.
    EXPECT_FALSE(std::filesystem::exists(path));
}
