// Runs of the real binary without a terminal, for the scripted end-to-end
// tests: a shell line calling `tabulon` in a scratch folder, its exit status
// and what it wrote.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/temp_dir.h"

namespace e2e {

struct ScriptRun {
    // The exit status; -1 when the line did not end by exiting.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a shell line in the folder with no terminal: TERM unset, standard input
// read from `input`, standard output and error kept in files of the folder
// (.stdin, .stdout, .stderr), the build's program first on PATH as `tabulon`
// and a configuration folder of the test's own (.config).
inline ScriptRun runLine(const testfiles::TempDir& dir, const std::string& line, const std::string& input = "") {
    testfiles::writeBytes(dir.file(".stdin"), input);
    const std::string binaryFolder = std::filesystem::path(TABULON_BINARY).parent_path().string();
    const std::string command = "cd " + dir.path() + " && unset TERM && PATH=" + binaryFolder +
                                ":$PATH XDG_CONFIG_HOME=" + dir.file(".config") + " " + line + " <" +
                                dir.file(".stdin") + " >" + dir.file(".stdout") + " 2>" + dir.file(".stderr");
    ScriptRun run;
    const int status = std::system(command.c_str());
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = testfiles::readBytes(dir.file(".stdout"));
    run.err = testfiles::readBytes(dir.file(".stderr"));
    return run;
}

}  // namespace e2e
