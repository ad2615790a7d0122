// Today's date, as a door: closing a changed table stamps its header with the
// date of the clock it is given. The program passes the machine's clock, tests
// a fixed one so they can check those bytes.
#pragma once

struct CalendarDate {
    int year = 1900;   // full year, e.g. 2024
    int month = 1;     // 1-12
    int day = 1;       // 1-31
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual CalendarDate today() const = 0;
};

// The local date of the machine.
class LocalClock : public Clock {
public:
    CalendarDate today() const override;
};

// Always the same date.
class FixedClock : public Clock {
public:
    explicit FixedClock(CalendarDate date) : date_(date) {}
    CalendarDate today() const override { return date_; }

private:
    CalendarDate date_;
};
