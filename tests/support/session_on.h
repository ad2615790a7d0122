// A fresh session part around its own headless console, for tests:
// `SessionOn<Ui> on("ab<Enter>"); runSomething(on.part);`. The console is
// built first, so the part can hold it; nothing is shared between tests.
#pragma once

#include <string_view>

#include "screen/headless_console.h"

namespace testsession {

template <class Part, class ConsoleType = HeadlessConsole>
struct SessionOn {
    explicit SessionOn(std::string_view keys = "") : console(keys), part(console) {}
    SessionOn(const SessionOn&) = delete;
    SessionOn& operator=(const SessionOn&) = delete;

    ConsoleType console;
    Part part;
};

}  // namespace testsession
