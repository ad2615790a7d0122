/*
 * Loads one scalable font with FreeType, found either by family name through fontconfig or by file
 * path, and renders code page 437 characters from it as 8-bit coverage bitmaps. Handles owns the
 * FreeType library and face, so every failed open can simply return. Rendered glyphs are cached by
 * character and pixel size.
 */
#include "platform/freetype_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>

#include "platform/cp437.h"

struct FreeTypeFont::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Handles() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

FreeTypeFont::FreeTypeFont(std::unique_ptr<Handles> handles, std::string path)
    : handles_(std::move(handles)), path_(std::move(path)) {
    if (handles_->face->family_name != nullptr) family_ = handles_->face->family_name;
}

FreeTypeFont::~FreeTypeFont() = default;

std::unique_ptr<FreeTypeFont> FreeTypeFont::openFile(const std::string& path) {
    auto handles = std::make_unique<Handles>();
    if (FT_Init_FreeType(&handles->library) != 0) {
        // Reset to null so the destructor skips a handle that failed to open.
        handles->library = nullptr;
        return nullptr;
    }
    if (FT_New_Face(handles->library, path.c_str(), 0, &handles->face) != 0) {
        handles->face = nullptr;
        return nullptr;
    }
    // Bitmap-only faces are refused; returning here still frees both handles through Handles.
    if (!FT_IS_SCALABLE(handles->face)) return nullptr;
    return std::unique_ptr<FreeTypeFont>(new FreeTypeFont(std::move(handles), path));
}

std::unique_ptr<FreeTypeFont> FreeTypeFont::open(const char* family) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return nullptr;
    std::string path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    if (pattern != nullptr) {
        // Only scalable fonts are requested, but fontconfig returns its closest match, which may
        // be another family.
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        if (match != nullptr) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
                path = reinterpret_cast<const char*>(file);
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    if (path.empty()) return nullptr;
    return openFile(path);
}

GlyphBitmap FreeTypeFont::renderGlyph(std::uint8_t character, int pixelSize) {
    const std::pair<int, int> key{character, pixelSize};
    // Cached results come back without touching the face, including the empty glyphs left by
    // failed loads.
    if (auto found = cache_.find(key); found != cache_.end()) return found->second;

    GlyphBitmap glyph;
    FT_Face face = handles_->face;
    if (pixelSize > 0 && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) == 0 &&
        FT_Load_Char(face, cp437ToUnicode(character), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // advance.x is 26.6 fixed point, and adding 32 before the shift rounds it: 600 gives (600
        // + 32) >> 6 = 9.
        glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            glyph.width = static_cast<int>(bitmap.width);
            glyph.rows = static_cast<int>(bitmap.rows);
            glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.rows));
            for (int row = 0; row < glyph.rows; ++row) {
                // Rows can be padded, so each row is found by pitch rather than by width.
                const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
                for (int column = 0; column < glyph.width; ++column) {
                    std::uint8_t value;
                    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                        // Mono bitmaps pack eight pixels per byte, most significant bit first, and
                        // a set bit becomes full coverage 255.
                        value = ((line[column / 8] >> (7 - column % 8)) & 1) ? 255 : 0;
                    } else if (bitmap.num_grays > 1) {
                        // Grey levels are stretched to 0-255: with num_grays 256, a value of 128
                        // gives 128 * 255 / 255 = 128.
                        value = static_cast<std::uint8_t>(line[column] * 255 / (bitmap.num_grays - 1));
                    } else {
                        value = line[column];
                    }
                    glyph.coverage[static_cast<std::size_t>(row * glyph.width + column)] = value;
                }
            }
        }
    }
    cache_.emplace(key, glyph);
    return glyph;
}

int FreeTypeFont::capHeight(int pixelSize) {
    // The cap height is the rendered H's bitmap_top, the number of pixels it rises above the
    // baseline.
    return renderGlyph('H', pixelSize).top;
}
