// Helpers for the graph command tests: tables of numbers, a session with a
// headless presenter and a block-shaped font, the keys of the field dialog,
// and readers of the pictures the presenter was given.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "../browse/browse_test_support.h"
#include "browse/session.h"
#include "screen/font.h"
#include "screen/graphics_device.h"
#include "screen/graphics_presenter.h"

namespace graphtest {

// Glyphs as plain blocks: half the pixel size wide, three quarters high.
class BlockFont : public OutlineFont {
public:
    GlyphBitmap renderGlyph(std::uint8_t character, int pixelSize) override {
        GlyphBitmap glyph;
        glyph.width = character == ' ' ? 0 : pixelSize / 2;
        glyph.rows = capHeight(pixelSize);
        glyph.top = glyph.rows;
        glyph.advance = pixelSize / 2 + 2;
        glyph.coverage.assign(static_cast<std::size_t>(glyph.width * glyph.rows), 255);
        return glyph;
    }
    int capHeight(int pixelSize) override { return pixelSize * 3 / 4; }
};

// A table of numeric fields F1, F2, ... (6 wide), one record per row; the
// record numbers (from 1) in `deleted` are marked deleted.
inline std::string numberTableBytes(int fields, const std::vector<std::vector<double>>& rows,
                                    const std::set<int>& deleted = {}) {
    static const char* const names[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"};
    std::vector<tabletest::FieldSpec> specs;
    for (int i = 0; i < fields; ++i) specs.push_back({names[i], 'N', 6});
    std::vector<std::string> records;
    int n = 0;
    for (const std::vector<double>& row : rows) {
        std::string record(1, deleted.count(++n) != 0 ? '*' : ' ');
        for (int i = 0; i < fields; ++i) {
            char text[32];
            std::snprintf(text, sizeof text, "%6g", i < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(i)] : 0.0);
            record += text;
        }
        records.push_back(record);
    }
    return tabletest::tableBytes(specs, records);
}

// The field dialog's keys: the first `marked` of `numeric` fields marked,
// then "=PLOT=".
inline std::string pickFields(int marked, int numeric) {
    std::string keys;
    for (int i = 0; i < marked; ++i) keys += "<Enter><Down>";
    for (int i = marked; i < numeric; ++i) keys += "<Down>";
    return keys + "<Enter>";
}

// The process works in another folder while it lives: the save dialog writes
// to the current folder.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& path) {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer) != nullptr) previous_ = buffer;
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~WorkingFolder() {
        if (!previous_.empty()) {
            EXPECT_EQ(chdir(previous_.c_str()), 0);
        }
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::string previous_;
};

class GraphFixture : public browsetest::BrowseFixture {
protected:
    void SetUp() override {
        session.graphs.presenter = &presenter;
        session.graphs.font = &font;
    }

    // Opens a table of numbers as window 0, every record in the block.
    void openNumbers(int fields, const std::vector<std::vector<double>>& rows, const std::set<int>& deleted = {}) {
        const std::string path = dir.file("NUMBERS.DBF");
        tabletest::writeBytes(path, numberTableBytes(fields, rows, deleted));
        openFirst(path);
        TableWindow& window = session.currentTableWindow();
        window.blockBegin = 0;
        window.blockEnd = static_cast<std::int32_t>(rows.size()) - 1;
        window.blockValid = 1;
        window.blockShown = 1;
    }

    // Whether any screen shown at a key wait held the text.
    bool screenShowed(const std::string& text) const {
        for (const std::string& screen : console.screens) {
            if (screen.find(text) != std::string::npos) return true;
        }
        return false;
    }

    const GraphPicture& lastPicture() const { return presenter.shown.back(); }

    HeadlessPresenter presenter;
    BlockFont font;
};

inline int pixelAt(const GraphPicture& picture, int x, int y) {
    return picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                          static_cast<std::size_t>(x)];
}

// Whether the 3x3 pixels around (x, y) hold the colour.
inline bool colourNear(const GraphPicture& picture, int x, int y, int colour) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (pixelAt(picture, x + dx, y + dy) == colour) return true;
        }
    }
    return false;
}

// The pixel of plot point (a, b) under the data margins of a 640 x 350 screen.
inline int dataColumn(double a) { return static_cast<int>(639 * (0.1875 + 0.625 * a)); }
inline int dataRow(double b) { return static_cast<int>(349 * (0.8125 - 0.625 * b)); }

// The pixels of text in the 8x8 font at (x, y) with the justification given.
inline std::vector<std::pair<int, int>> textPixels(const std::string& text, int x, int y, int horizontal,
                                                   int vertical) {
    std::vector<std::pair<int, int>> pixels;
    GraphicsDevice scratch;
    if (scratch.initGraph(GraphDriver::vga, 1) != GraphError::ok) return pixels;
    scratch.setColor(1);
    scratch.setTextJustify(horizontal, vertical);
    scratch.outTextXY(x, y, text);
    for (int row = 0; row <= scratch.getMaxY(); ++row) {
        for (int column = 0; column <= scratch.getMaxX(); ++column) {
            if (scratch.getPixel(column, row) != 0) pixels.emplace_back(column, row);
        }
    }
    return pixels;
}

// Whether every pixel of the text's glyphs has the colour in the picture.
inline bool showsText(const GraphPicture& picture, const std::string& text, int x, int y, int horizontal,
                      int vertical, int colour) {
    const std::vector<std::pair<int, int>> pixels = textPixels(text, x, y, horizontal, vertical);
    for (const auto& [column, row] : pixels) {
        if (pixelAt(picture, column, row) != colour) return false;
    }
    return !pixels.empty();
}

}  // namespace graphtest
