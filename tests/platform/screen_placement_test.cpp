/*
 * Checks placeScreen and terminalRowOf across terminal sizes: whether an 80 by 25 screen fits, how
 * far right it is shifted, and which terminal row each screen row lands on.
 */
#include <gtest/gtest.h>

#include "platform/screen_placement.h"

TEST(ScreenPlacement, TerminalSizes) {
    // Terminal rows of screen rows 0, 1, 2, 3 and 24; -1: not shown.
    struct Case {
        int rows, columns;
        bool fits;
        int left;
        int shows[5];
    } cases[] = {
        {25, 80, true, 0, {0, 1, 2, 3, 24}},
        {24, 80, true, 0, {0, 1, -1, 2, 23}},
        {24, 121, true, 20, {0, 1, -1, 2, 23}},
        {26, 81, true, 0, {0, 1, 2, 3, 24}},  // an odd row or column more goes below and right
        {27, 82, true, 1, {1, 2, 3, 4, 25}},
        {40, 120, true, 20, {7, 8, 9, 10, 31}},
        {23, 80, false, 0, {}},
        {25, 79, false, 0, {}},
        {0, 0, false, 0, {}},
    };
    for (const Case& c : cases) {
        const ScreenPlacement placement = placeScreen(c.rows, c.columns);
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
        EXPECT_EQ(placement.fits, c.fits);
        // When the screen does not fit, only fits is compared; left and the row mapping are not
        // checked.
        if (!c.fits) continue;
        EXPECT_EQ(placement.left, c.left);
        // In a 24-row terminal screen row 2 gives -1 and the rows after it move up one, so row 3
        // shows on 2 and row 24 on 23.
        const int screenRows[5] = {0, 1, 2, 3, 24};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(terminalRowOf(placement, screenRows[i]), c.shows[i]) << "screen row " << screenRows[i];
    }
}
