/*
 * Decides whether full-screen output is possible from the standard streams and the TERM variable.
 */
#include "platform/terminal_check.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

bool haveTextTerminal() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
    const char* term = std::getenv("TERM");
    return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}
