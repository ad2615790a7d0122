#include "browse/table_window.h"

#include "browse/session.h"

namespace {

// The six view numbers a slot and the working copy both keep, either way.
template <typename From, typename To>
void copyViewNumbers(const From& from, To& to) {
    to.topRecord = from.topRecord;
    to.bottomRecord = from.bottomRecord;
    to.cursorRow = from.cursorRow;
    to.bottomRow = from.bottomRow;
    to.shownWidth = from.shownWidth;
    to.scrollColumn = from.scrollColumn;
}

}  // namespace

void saveWorkingCopy(Session& session, int slot) {
    copyViewNumbers(session.working, session.tableWindows[static_cast<std::size_t>(slot)]);
}

void loadWorkingCopy(Session& session, int slot) {
    copyViewNumbers(session.tableWindows[static_cast<std::size_t>(slot)], session.working);
}
