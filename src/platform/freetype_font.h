// The sans-serif font of the graphics screen, drawn with FreeType from the
// font file that fontconfig finds for "DejaVu Sans".
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "screen/font.h"

class FreeTypeFont : public OutlineFont {
public:
    // The font fontconfig chooses for `family` (it may put a similar scalable
    // font in its place); null when it finds no file, or FreeType cannot open
    // it as a scalable font.
    static std::unique_ptr<FreeTypeFont> open(const char* family = "DejaVu Sans");
    // The font in `path`; null when FreeType cannot open it as a scalable font.
    static std::unique_ptr<FreeTypeFont> openFile(const std::string& path);

    ~FreeTypeFont() override;
    FreeTypeFont(const FreeTypeFont&) = delete;
    FreeTypeFont& operator=(const FreeTypeFont&) = delete;

    GlyphBitmap renderGlyph(std::uint8_t character, int pixelSize) override;
    int capHeight(int pixelSize) override;

    const std::string& path() const { return path_; }
    // The family name the file gives, e.g. "DejaVu Sans".
    const std::string& familyName() const { return family_; }

private:
    struct Handles;
    FreeTypeFont(std::unique_ptr<Handles> handles, std::string path);

    std::unique_ptr<Handles> handles_;
    std::string path_;
    std::string family_;
    // Rendered glyphs by (character, pixel size): the graph title is drawn
    // again every few seconds.
    std::map<std::pair<int, int>, GlyphBitmap> cache_;
};
