// Today's date for the table layer. Closing a changed table stamps its header
// with this date; tests install a fixed clock so they can check those bytes.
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

// The clock in use; the local clock unless another one is installed.
const Clock& currentClock();

// Installs `clock` (not owned; it must outlive its installation); nullptr
// brings back the local clock. Returns the clock that was installed before,
// nullptr when that was the local one.
const Clock* installClock(const Clock* clock);

// Installs a clock for the lifetime of this object, then restores the previous one.
class ScopedClock {
public:
    explicit ScopedClock(const Clock& clock) : previous_(installClock(&clock)) {}
    ~ScopedClock() { installClock(previous_); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* previous_;
};
