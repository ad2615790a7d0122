// The title block above the table windows (rows 0-3), drawn with the status
// row's labels and the normal key help of ui/status_row.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/status_row.h"

struct Ui;

inline constexpr std::string_view titleText = "T A B U L O N   V E R S I O N   1.2";

// Draws the title block, the status row's labels and the normal key help, in
// the roles of ui.colors. The numbers and the file name are not written.
void drawTitle(Ui& ui);
