// The options answer without a terminal and leave the configuration alone.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/temp_dir.h"

namespace {

using testfiles::readBytes;
using testfiles::TempDir;

TEST(OptionsWithoutTerminal, AnswerAndTouchNothing) {
    struct Case {
        const char* arguments;
        int status;
        const char* out;  // expected start of standard output
        const char* err;  // expected start of standard error
    } cases[] = {
        {"--help", 0, "Usage: tabulon [/MONO] [table]", ""},
        {"-h", 0, "Usage: tabulon [/MONO] [table]", ""},
        {"--version", 0, "tabulon 1.2\n", ""},
        {"-V", 0, "tabulon 1.2\n", ""},
        {"--bogus", 1, "", "tabulon: unknown option --bogus\nUsage: tabulon"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string out = dir.file("stdout");
        const std::string err = dir.file("stderr");
        // No terminal at all: standard input and output are files.
        const std::string command = "cd " + dir.path() + " && TERM=xterm XDG_CONFIG_HOME=" + dir.file("config") +
                                    " " + TABULON_BINARY + " " + c.arguments + " </dev/null >" + out + " 2>" + err;
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.arguments;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.arguments;
        EXPECT_EQ(readBytes(out).rfind(c.out, 0), 0u) << c.arguments << ": " << readBytes(out);
        EXPECT_EQ(readBytes(err).rfind(c.err, 0), 0u) << c.arguments << ": " << readBytes(err);
        EXPECT_FALSE(std::filesystem::exists(dir.file("config"))) << c.arguments;
    }
}

}  // namespace
