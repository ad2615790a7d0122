// The printing layer's part of a session: the printer door and its time-out,
// the print job in progress, and the free-memory door of the information
// screen, on top of the window kit's part.
#pragma once

#include <cstdint>

#include "ui/ui.h"

class PrinterPort;

// Measures the memory still available to the program, in bytes.
using FreeMemoryProbe = std::int64_t (*)();

struct Printing : Ui {
    using Ui::Ui;

    // Door: the print destination. Null: no printer, and every character is
    // answered with time-out and I/O error, as by a printer not connected.
    PrinterPort* printer = nullptr;
    // The printer time-out byte (the command loop sets 6; 20 before that).
    std::uint8_t printerTimeout = 20;
    // Print jobs open: a job made while another is open joins it.
    int openJobs = 0;
    // Door: the free memory the information screen shows (0 without one).
    FreeMemoryProbe freeMemory = nullptr;
};
