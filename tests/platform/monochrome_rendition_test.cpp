/*
 * Checks how monochromeRendition turns a one-byte text attribute into bold, underline, reverse,
 * blink or hidden. It also checks that the colour, monochrome and /MONO-switched colour schemes
 * keep paired screen roles looking different once they are reduced to that rendition. One helper
 * builds expected renditions, and another prints the attribute in hex so that a failing case names
 * its byte.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "platform/ncurses_console.h"
#include "screen/color_scheme.h"

namespace {

// Builds an expected rendition from its flags. Blink defaults to false, so most cases give only
// three flags.
MonochromeRendition shown(bool bold, bool underline, bool reverse, bool blink = false) {
    MonochromeRendition r;
    r.bold = bold;
    r.underline = underline;
    r.reverse = reverse;
    r.blink = blink;
    return r;
}

// Formats an attribute as 0x and two uppercase hex digits, such as 0x0F. Eight bytes hold those
// four characters and the terminator.
std::string hex(std::uint8_t attribute) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", attribute);
    return text;
}

TEST(MonochromeRendition, TheMonochromeAdaptersAttributesKeepTheirMeaning) {
    struct Case {
        std::uint8_t attribute;
        MonochromeRendition expected;
    } cases[] = {
        {0x07, shown(false, false, false)},
        {0x0F, shown(true, false, false)},
        {0x70, shown(false, false, true)},
        {0x78, shown(true, false, true)},
        {0x01, shown(false, true, false)},
        {0x09, shown(true, true, false)},
        {0x87, shown(false, false, false, true)},
        {0xF0, shown(false, false, true, true)},
    };
    // Each attribute must map to exactly the listed rendition, compared with ==, and the streamed
    // hex text names the failing case.
    for (const Case& c : cases) EXPECT_EQ(monochromeRendition(c.attribute), c.expected) << hex(c.attribute);
    // These four attributes must come out hidden. Only the hidden flag is checked for them, not
    // the other flags.
    for (std::uint8_t nothing : {0x00, 0x08, 0x80, 0x88}) {
        EXPECT_TRUE(monochromeRendition(nothing).hidden) << hex(nothing);
    }
}

// The roles that stand side by side on one screen and are told apart only by
// their attributes must look different without colours, in every set.
TEST(MonochromeRendition, RolesShownTogetherStayApart) {
    // The /MONO entry starts from the monochrome defaults and then applies the switch, so it tests
    // the switch's changes on top of those defaults.
    const std::pair<const char*, ColorScheme> sets[] = {
        {"colour", ColorScheme::colourDefaults()},
        {"monochrome", ColorScheme::monochromeDefaults()},
        {"/MONO", [] {
             ColorScheme scheme = ColorScheme::monochromeDefaults();
             scheme.applyMonoSwitch();
             return scheme;
         }()},
    };
    for (const auto& [name, scheme] : sets) {
        // Each group pairs two roles that appear together. attr turns each 16-bit role value into
        // the argument that monochromeRendition takes.
        const std::vector<std::pair<const char*, std::vector<std::uint16_t>>> groups = {
            {"window rows", {scheme.normalText, scheme.markedBlock}},
            {"current row", {scheme.normalText, scheme.currentLine}},
            {"prompt", {scheme.promptLine, scheme.entryLine}},
            {"menu", {scheme.menuText, scheme.menuSelect}},
        };
        for (const auto& [what, roles] : groups) {
            // Only inequality is required, so the two roles may differ in any flag.
            EXPECT_FALSE(monochromeRendition(attr(roles[0])) == monochromeRendition(attr(roles[1])))
                << name << ": " << what;
        }
        // In the colour set all three rows of a window differ.
        if (std::string(name) == "colour") {
            // Only the colour set must also keep the marked block apart from the current row; in
            // the other sets those two may look alike.
            EXPECT_FALSE(monochromeRendition(attr(scheme.markedBlock)) == monochromeRendition(attr(scheme.currentLine)));
        }
    }
}

}  // namespace
