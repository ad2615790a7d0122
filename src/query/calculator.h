// The calculator (Alt-C): a window in which the user types arithmetic
// expressions and sees each value with two decimals, until Esc.
#pragma once

struct Session;
struct Ui;

// Runs the calculator dialog: every expression typed is evaluated on Enter,
// F10, Up or Down and its value shown with "%.2f" until the next key (Esc
// there leaves); a faulty expression shows ErrorCode 18, 19 or 20 and another
// is asked for. Esc in the editor leaves. Nothing is kept between runs.
void runCalculator(Ui& ui);

// The command row's handler.
void calculatorCommand(Session& session);
