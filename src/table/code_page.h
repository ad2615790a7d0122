// The character set a table's text is written in, and the conversions
// between its bytes and Unicode characters (through the C library's iconv).
//
// A table's code page is found when it is opened, in this order: the
// TABULON_CODEPAGE environment variable (for every table), the .cpg file
// beside the table (the shapefile convention: one line naming it, such as
// "UTF-8", "1252", "CP1251" or "ISO-8859-1"), the language-driver byte of the
// header (offset 29), else code page 437.
//
// Stored bytes are never changed by showing them: a field is decoded for the
// screen, and only a character the user types is encoded.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct CodePageConverter;

class CodePage {
public:
    // Where a table's code page came from.
    enum class Origin { fallback, environment, cpgFile, languageDriver };

    // Code page 437.
    CodePage();

    // The code page a name gives, as a .cpg file or TABULON_CODEPAGE writes
    // it: a number ("1252", "866", "65001" for UTF-8, "88591" ... "885915"
    // for ISO-8859-x), "CP1252", "WINDOWS-1252", "ANSI 1252", "UTF-8",
    // "UTF8", "ISO-8859-1", "LATIN1" or any other name iconv knows, in any
    // case and with blanks around it. Nothing for a name iconv does not know
    // or for a character set that does not write ASCII as ASCII (UTF-16,
    // UTF-32, EBCDIC), whose fields this editor could not show.
    static std::optional<CodePage> named(std::string_view name);

    // The code page of a language-driver byte; nothing for a byte this editor
    // does not know (0 among them).
    static std::optional<CodePage> ofLanguageDriver(std::uint8_t languageDriver);
    // The code page of dBASE 7's language driver name ("DB437US0", "DBWINUS0").
    static std::optional<CodePage> ofLanguageDriverName(std::string_view name);

    // As shown to the user: "437", "1252", "UTF-8", "ISO-8859-1".
    const std::string& name() const { return name_; }
    Origin origin() const { return origin_; }
    void setOrigin(Origin origin) { origin_ = origin; }
    // A character may take more than one byte (UTF-8 and the like).
    bool multiByte() const;
    bool isUtf8() const;

    // The characters of bytes: one a byte for a single-byte code page (a byte
    // the code page leaves undefined as U+FFFD); for a multi-byte one each
    // character, U+FFFD for a byte that begins none, then blanks up to one
    // character a byte, so that the text takes as many cells as the bytes
    // it comes from. Control bytes give their control characters.
    std::u32string decode(std::string_view bytes) const;

    // The characters of bytes as read, without decode's padding: a byte that
    // begins no character (or the code page leaves undefined) as U+FFFD. For
    // texts that keep no columns of their own: names, memo texts, CSV.
    std::u32string decodeText(std::string_view bytes) const;

    // The characters of bytes to be edited: as decode, but without the
    // padding, and a byte that begins no character kept as U+DC00 plus the
    // byte (a lone surrogate, which no text holds; it shows as U+FFFD), so
    // that encodeForEdit gives back the very bytes the user did not touch.
    std::u32string decodeForEdit(std::string_view bytes) const;
    // The bytes of characters from decodeForEdit and typed ones; nothing when
    // a character cannot be written in this code page.
    std::optional<std::string> encodeForEdit(std::u32string_view text) const;

    // The bytes of a character; nothing when the code page has no such
    // character.
    std::optional<std::string> encode(char32_t character) const;
    // The bytes of text; nothing when a character of it cannot be written.
    std::optional<std::string> encode(std::u32string_view text) const;

    // Each byte's upper-case form, for comparing text without regard to
    // case: in a single-byte code page every letter whose capital the code
    // page also holds (0xFC gives 0xDC in 1252, 0xB3 gives 0xA3 in 1250);
    // in a multi-byte one, where a byte is not a character, a to z only.
    // Any other byte stays as it is.
    std::array<std::uint8_t, 256> upperCaseBytes() const;

    bool operator==(const CodePage& other) const { return name_ == other.name_; }

private:
    friend std::optional<std::string> recode(const CodePage& from, const CodePage& to, std::string_view bytes);
    friend std::string fitToLength(const CodePage& page, std::string_view bytes, std::size_t length);

    CodePage(std::string name, std::shared_ptr<const CodePageConverter> converter);

    std::string name_;
    Origin origin_ = Origin::fallback;
    std::shared_ptr<const CodePageConverter> converter_;
};

// The code page of the table at `path` (as opened), whose header holds
// `languageDriver` at offset 29: TABULON_CODEPAGE, else the .cpg file beside
// it (its name matched without regard to case), else the language-driver
// byte, else 437. A variable or .cpg file that names no code page this
// editor can use is passed over.
// dBASE 7 names its language driver in the header (languageDriverName), which
// goes before the byte.
CodePage findCodePage(std::string_view path, std::uint8_t languageDriver, std::string_view languageDriverName = {});

// The .cpg file that belongs to a table's path: the name with its extension
// (or with ".cpg" added when it has none) as it exists without regard to case;
// empty when there is none.
std::string codePageFileOf(std::string_view tablePath);

// Recodes text from one code page into another; nothing when a character of
// it has no bytes in `to`. The same code page gives the bytes unchanged.
std::optional<std::string> recode(const CodePage& from, const CodePage& to, std::string_view bytes);

// The longest run of whole characters from the start of bytes that fits in
// `length` bytes, padded with blanks to `length`: what a field of that length
// keeps of text cut to it, never half a character.
std::string fitToLength(const CodePage& page, std::string_view bytes, std::size_t length);
