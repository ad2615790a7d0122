// The one table of error messages the user sees, and the error box that shows
// them. Callers name an ErrorCode and the attribute to draw it in.
#pragma once

#include <cstdint>

// Index 0-38 into the message table.
using ErrorCode = std::uint16_t;

inline constexpr int errorMessageCount = 39;

// The 39 texts, exactly as shown, followed by a null entry.
extern const char* const errorMessages[errorMessageCount + 1];

// The text of a code; null for a code outside 0-38.
const char* errorMessageText(ErrorCode code);

// Shows the message in the message box drawn in the low byte of attribute,
// sounding two tones, and returns when the user has pressed a key. When the
// box cannot be opened the tones sound and it returns at once; a code outside
// 0-38 shows nothing.
void showError(ErrorCode code, std::uint16_t attribute);
