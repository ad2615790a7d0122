// Ready-made modal dialogs built on popups: a two-line Yes/No question, a
// message box with an OK button, and a small form of labelled fields. Each
// leaves the screen and the cursor as it found them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "screen/screen.h"
#include "ui/popup_window.h"

struct Ui;

// Asks the two lines (shown centred one above the other) with Yes, No and
// Cancel buttons. Returns 1 for Yes; 0 for No, Cancel or Esc. Returns 0
// without showing anything (no beep either) when both lines are shorter than
// 28 characters, and 0 when the popup cannot be opened.
int askYesNo(Ui& ui, std::string_view line1, std::string_view line2, std::uint8_t attribute);

// Shows text on one line in a box titled " Message " with an OK button,
// sounding two tones first, and returns after any key. When the box cannot be
// opened it returns at once, having shown nothing.
void showMessage(Ui& ui, std::string_view text, std::uint8_t attribute);

// The labelled values a form edits: label i goes with value i, as many as the
// shorter of the two holds.
struct FormFields {
    std::span<const std::string> labels;
    std::span<std::string> values;
};

// Edits the values in place in a form in style whose top frame line is on
// screen row top, the values in valueAttr; each value's field is as wide as
// the value's current length, so its first length - 1 characters can be
// changed. Returns 0 when the user accepts with F10, 1 when the user leaves
// with Esc (changed characters stay in the values). Returns 1, with the
// values unchanged, when the form cannot be opened or has no fields.
int editForm(Ui& ui, FormFields fields, int top, std::string_view title, const PopupStyle& style,
             std::uint8_t valueAttr);

// Asked while a long walk runs: when a key waits, takes it (the key itself
// means nothing) and asks "Any key is pressed" / "Do you want to abort the
// operation?". True for Yes; false at once when no key waits.
bool keyAsksToStop(Ui& ui);
