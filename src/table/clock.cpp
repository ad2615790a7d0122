/*
 * Gives LocalClock's date by converting the current system time to local calendar fields.
 */
#include "table/clock.h"

#include <ctime>

CalendarDate LocalClock::today() const {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        // A failed conversion gives CalendarDate's defaults: year 1900, month 1, day 1.
        return CalendarDate{};
    }
    // tm_year counts from 1900 and tm_mon from 0, hence the shifts.
    return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}
