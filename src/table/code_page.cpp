#include "table/code_page.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cwctype>
#include <fcntl.h>
#include <iconv.h>
#include <locale.h>
#include <map>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/ascii.h"
#include "table/file_io.h"
#include "table/table_name.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The longest first line of a .cpg file that is read as a name.
constexpr std::size_t kLongestCodePageLine = 64;

// The first line of a .cpg file, when the file is a regular one and the line
// is at most kLongestCodePageLine bytes. Nothing more than that line is ever
// read: a FIFO is not waited on (opened without blocking, then passed over)
// and a link to an endless device is passed over unread.
bool readCodePageLine(const std::string& path, std::string& line) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat status {};
    std::array<char, kLongestCodePageLine + 1> bytes{};
    long long got = -1;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) got = readAt(fd, bytes.data(), bytes.size(), 0);
    ::close(fd);
    if (got < 0) return false;
    const std::string_view read(bytes.data(), static_cast<std::size_t>(got));
    const std::size_t end = read.find('\n');
    if (end == std::string_view::npos && read.size() > kLongestCodePageLine) return false;
    line.assign(read.substr(0, end));
    return true;
}
constexpr const char* kUnicode = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

// An iconv descriptor, closed when it goes.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (valid()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // Back to the initial shift state.
    void reset() const { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
    // Converts what it can; the C library's result, errno telling why it stopped.
    std::size_t run(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) const {
        return iconv(cd_, const_cast<char**>(&in), &inLeft, &out, &outLeft);
    }

private:
    iconv_t cd_;
};

}  // namespace

// The conversions of one character set, shared by every CodePage of it.
struct CodePageConverter {
    explicit CodePageConverter(const std::string& charset)
        : toUnicode(kUnicode, charset.c_str()), fromUnicode(charset.c_str(), kUnicode) {}

    // What a byte that begins no character gives.
    enum class BadByte { fail, replace, keep };

    // Characters of bytes. A byte that begins no character makes the whole
    // fail, gives U+FFFD, or is kept as U+DC00 plus the byte; decoding goes
    // on after it.
    std::optional<std::u32string> decode(std::string_view bytes, BadByte bad) const {
        const auto badByte = [bad](char b) {
            return bad == BadByte::keep ? static_cast<char32_t>(0xDC00 + static_cast<unsigned char>(b)) : kReplacement;
        };
        std::u32string characters;
        if (!multiByte) {
            characters.reserve(bytes.size());
            for (const char b : bytes) {
                const char32_t c = singleBytes[static_cast<unsigned char>(b)];
                if (c == kReplacement && bad == BadByte::fail) return std::nullopt;
                characters += c == kReplacement ? badByte(b) : c;
            }
            return characters;
        }
        std::vector<char32_t> out(bytes.size() + 1);
        toUnicode.reset();
        const char* in = bytes.data();
        std::size_t inLeft = bytes.size();
        while (inLeft > 0) {
            char* outStart = reinterpret_cast<char*>(out.data());
            char* outAt = outStart;
            std::size_t outLeft = out.size() * sizeof(char32_t);
            const std::size_t result = toUnicode.run(in, inLeft, outAt, outLeft);
            const int error = errno;
            characters.append(out.data(), static_cast<std::size_t>(outAt - outStart) / sizeof(char32_t));
            if (result != static_cast<std::size_t>(-1)) break;
            if (error != EILSEQ && error != EINVAL) break;
            if (bad == BadByte::fail) return std::nullopt;
            characters += badByte(*in);
            ++in;
            --inLeft;
            toUnicode.reset();
        }
        return characters;
    }

    std::optional<std::string> encode(std::u32string_view text) const {
        std::string bytes(text.size() * 8 + 8, '\0');
        fromUnicode.reset();
        const char* in = reinterpret_cast<const char*>(text.data());
        std::size_t inLeft = text.size() * sizeof(char32_t);
        char* out = bytes.data();
        std::size_t outLeft = bytes.size();
        if (fromUnicode.run(in, inLeft, out, outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
        // The shift back to the initial state of a stateful character set.
        if (fromUnicode.run(in, inLeft, out, outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
        bytes.resize(bytes.size() - outLeft);
        return bytes;
    }

    // Whether bytes end on a character's end (bytes that begin none aside).
    bool endsOnCharacter(std::string_view bytes) const {
        if (!multiByte) return true;
        std::vector<char32_t> out(bytes.size() + 1);
        toUnicode.reset();
        const char* in = bytes.data();
        std::size_t inLeft = bytes.size();
        while (inLeft > 0) {
            char* outAt = reinterpret_cast<char*>(out.data());
            std::size_t outLeft = out.size() * sizeof(char32_t);
            if (toUnicode.run(in, inLeft, outAt, outLeft) != static_cast<std::size_t>(-1)) return true;
            if (errno == EINVAL) return false;
            if (errno != EILSEQ) return true;
            ++in;
            --inLeft;
            toUnicode.reset();
        }
        return true;
    }

    std::string charset;
    Iconv toUnicode;
    Iconv fromUnicode;
    bool multiByte = false;
    bool utf8 = false;
    // Single-byte character sets: the character of each byte.
    std::array<char32_t, 256> singleBytes{};
};

namespace {

std::string upperTrimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return asciiUpperText(std::string(text.substr(first, last - first + 1)));
}

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

struct Naming {
    std::string charset;  // for iconv
    std::string shown;    // for the user
};

// The character set and shown name of a code page name as written in a .cpg
// file or the environment.
Naming namingOf(std::string_view written) {
    std::string name = upperTrimmed(written);
    for (const char* prefix : {"ANSI ", "OEM ", "WINDOWS-", "CP", "IBM"}) {
        const std::string_view p(prefix);
        if (name.size() > p.size() && name.compare(0, p.size(), p) == 0 && allDigits(name.substr(p.size()))) {
            name.erase(0, p.size());
            break;
        }
    }
    if (name == "UTF8" || name == "UTF-8" || name == "65001") return {"UTF-8", "UTF-8"};
    if (allDigits(name)) {
        const long number = std::strtol(name.c_str(), nullptr, 10);
        // ISO-8859-x as 8859x (shapefiles) and as 2859x (Windows).
        if (name.size() >= 5 && name.compare(0, 4, "8859") == 0) {
            const std::string part = "ISO-8859-" + name.substr(4);
            return {part, part};
        }
        if (number >= 28591 && number <= 28599) {
            const std::string part = "ISO-8859-" + std::to_string(number - 28590);
            return {part, part};
        }
        if (number == 28605) return {"ISO-8859-15", "ISO-8859-15"};
        if (number == 20866) return {"KOI8-R", "KOI8-R"};
        if (number == 21866) return {"KOI8-U", "KOI8-U"};
        return {"CP" + name, name};
    }
    if (name.size() > 8 && (name.compare(0, 8, "ISO8859-") == 0 || name.compare(0, 8, "ISO_8859") == 0)) {
        name = "ISO-8859-" + name.substr(8 + (name[8] == '-' ? 1 : 0));
    }
    return {name, name};
}

// The converter of a character set, made once; null when iconv does not know
// it or it does not write printable ASCII as itself.
std::shared_ptr<const CodePageConverter> converterFor(const std::string& charset) {
    static std::map<std::string, std::shared_ptr<const CodePageConverter>> made;
    const auto found = made.find(charset);
    if (found != made.end()) return found->second;

    auto converter = std::make_shared<CodePageConverter>(charset);
    std::shared_ptr<const CodePageConverter> result;
    if (converter->toUnicode.valid() && converter->fromUnicode.valid()) {
        converter->charset = charset;
        converter->utf8 = charset == "UTF-8";
        bool ascii = true;
        for (int byte = 0; byte < 256; ++byte) {
            const char b = static_cast<char>(byte);
            const char* in = &b;
            std::size_t inLeft = 1;
            char32_t out[4] = {};
            char* outAt = reinterpret_cast<char*>(out);
            std::size_t outLeft = sizeof out;
            converter->toUnicode.reset();
            const std::size_t r = converter->toUnicode.run(in, inLeft, outAt, outLeft);
            const bool one = r != static_cast<std::size_t>(-1) && outLeft == sizeof out - sizeof(char32_t);
            if (r == static_cast<std::size_t>(-1) && errno == EINVAL) converter->multiByte = true;
            converter->singleBytes[static_cast<std::size_t>(byte)] = one ? out[0] : kReplacement;
            if (byte >= 0x20 && byte <= 0x7E && (!one || out[0] != static_cast<char32_t>(byte))) ascii = false;
        }
        if (ascii) result = converter;
    }
    made.emplace(charset, result);
    return result;
}

struct LanguageDriver {
    std::uint8_t byte;
    int codePage;
};

// The language-driver bytes of dBASE, FoxPro and the tools that write them.
constexpr LanguageDriver kLanguageDrivers[] = {
    {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x08, 865},  {0x09, 437},  {0x0A, 850},  {0x0B, 437},
    {0x0D, 437},  {0x0E, 850},  {0x0F, 437},  {0x10, 850},  {0x11, 437},  {0x12, 850},  {0x13, 932},
    {0x14, 850},  {0x15, 437},  {0x16, 850},  {0x17, 865},  {0x18, 437},  {0x19, 437},  {0x1A, 850},
    {0x1B, 437},  {0x1C, 863},  {0x1D, 850},  {0x1F, 852},  {0x22, 852},  {0x23, 852},  {0x24, 860},
    {0x25, 850},  {0x26, 866},  {0x37, 850},  {0x40, 852},  {0x4D, 936},  {0x4E, 949},  {0x4F, 950},
    {0x50, 874},  {0x57, 1252}, {0x58, 1252}, {0x59, 1252}, {0x64, 852},  {0x65, 866},  {0x66, 865},
    {0x67, 861},  {0x6A, 737},  {0x6B, 857},  {0x78, 950},  {0x79, 949},  {0x7A, 936},  {0x7B, 932},
    {0x7C, 874},  {0x7D, 1255}, {0x7E, 1256}, {0x86, 737},  {0x87, 852},  {0x88, 857},  {0xC8, 1250},
    {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253}, {0xCC, 1257},
    // FoxPro's: Macintosh, Kamenicky, Mazovia, French Canadian, Mac Russian,
    // Mac Eastern European and Mac Greek (those iconv lacks are passed over).
    {0x04, 10000}, {0x68, 895}, {0x69, 620}, {0x6C, 863}, {0x96, 10007}, {0x97, 10029}, {0x98, 10006},
};

}  // namespace

CodePage::CodePage() : CodePage(*named("437")) {}

CodePage::CodePage(std::string name, std::shared_ptr<const CodePageConverter> converter)
    : name_(std::move(name)), converter_(std::move(converter)) {}

std::optional<CodePage> CodePage::named(std::string_view name) {
    const Naming naming = namingOf(name);
    if (naming.charset.empty()) return std::nullopt;
    std::shared_ptr<const CodePageConverter> converter = converterFor(naming.charset);
    if (converter == nullptr) return std::nullopt;
    return CodePage(naming.shown, std::move(converter));
}

std::optional<CodePage> CodePage::ofLanguageDriver(std::uint8_t languageDriver) {
    for (const LanguageDriver& driver : kLanguageDrivers) {
        if (driver.byte == languageDriver) return named(std::to_string(driver.codePage));
    }
    return std::nullopt;
}

std::optional<CodePage> CodePage::ofLanguageDriverName(std::string_view name) {
    // "DB437US0", "DB850DE0": the code page's number after DB; "DBWINUS0" and
    // the other Windows drivers: 1252.
    if (name.size() < 5 || name.substr(0, 2) != "DB") return std::nullopt;
    if (name.substr(2, 3) == "WIN") return named("1252");
    std::size_t end = 2;
    while (end < name.size() && end < 6 && name[end] >= '0' && name[end] <= '9') ++end;
    if (end == 2) return std::nullopt;
    return named(name.substr(2, end - 2));
}

bool CodePage::multiByte() const { return converter_->multiByte; }

bool CodePage::isUtf8() const { return converter_->utf8; }

std::u32string CodePage::decode(std::string_view bytes) const {
    std::u32string characters = *converter_->decode(bytes, CodePageConverter::BadByte::replace);
    if (characters.size() < bytes.size()) characters.resize(bytes.size(), U' ');
    return characters;
}

std::u32string CodePage::decodeText(std::string_view bytes) const {
    return *converter_->decode(bytes, CodePageConverter::BadByte::replace);
}

std::u32string CodePage::decodeForEdit(std::string_view bytes) const {
    return *converter_->decode(bytes, CodePageConverter::BadByte::keep);
}

std::optional<std::string> CodePage::encodeForEdit(std::u32string_view text) const {
    std::string bytes;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && (text[end] < 0xDC00 || text[end] > 0xDCFF)) ++end;
        if (end > start) {
            const std::optional<std::string> run = converter_->encode(text.substr(start, end - start));
            if (!run) return std::nullopt;
            bytes += *run;
        }
        if (end < text.size()) bytes += static_cast<char>(text[end] - 0xDC00);
        start = end + 1;
    }
    return bytes;
}

std::optional<std::string> CodePage::encode(char32_t character) const {
    return converter_->encode(std::u32string_view(&character, 1));
}

std::optional<std::string> CodePage::encode(std::u32string_view text) const { return converter_->encode(text); }

std::array<std::uint8_t, 256> CodePage::upperCaseBytes() const {
    std::array<std::uint8_t, 256> upper{};
    for (int byte = 0; byte < 256; ++byte) {
        upper[static_cast<std::size_t>(byte)] =
            static_cast<std::uint8_t>(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte);
    }
    if (multiByte()) return upper;
    // The case of letters beyond ASCII comes from the C library's Unicode
    // tables, whatever locale the program runs in.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (unicode == static_cast<locale_t>(nullptr)) return upper;
    for (int byte = 0x80; byte < 256; ++byte) {
        const char raw = static_cast<char>(byte);
        const std::optional<std::u32string> character =
            converter_->decode(std::string_view(&raw, 1), CodePageConverter::BadByte::replace);
        if (!character || character->size() != 1 || (*character)[0] == kReplacement) continue;
        const auto capital = static_cast<char32_t>(towupper_l(static_cast<wint_t>((*character)[0]), unicode));
        if (capital == (*character)[0]) continue;
        const std::optional<std::string> bytes = encode(capital);
        if (bytes && bytes->size() == 1) upper[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>((*bytes)[0]);
    }
    return upper;
}

std::string codePageFileOf(std::string_view tablePath) {
    std::string name(tablePath);
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) name.erase(dot);
    return findPathIgnoringCase(name + ".cpg");
}

CodePage findCodePage(std::string_view path, std::uint8_t languageDriver, std::string_view languageDriverName) {
    if (const char* value = std::getenv("TABULON_CODEPAGE"); value != nullptr && *value != '\0') {
        if (std::optional<CodePage> page = CodePage::named(value)) {
            page->setOrigin(CodePage::Origin::environment);
            return *page;
        }
    }
    if (const std::string cpg = codePageFileOf(path); !cpg.empty()) {
        std::string line;
        // A line of a name; a byte-order mark before it is passed over.
        if (readCodePageLine(cpg, line)) {
            if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
            if (std::optional<CodePage> page = CodePage::named(line)) {
                page->setOrigin(CodePage::Origin::cpgFile);
                return *page;
            }
        }
    }
    if (std::optional<CodePage> page = CodePage::ofLanguageDriverName(languageDriverName)) {
        page->setOrigin(CodePage::Origin::languageDriver);
        return *page;
    }
    if (std::optional<CodePage> page = CodePage::ofLanguageDriver(languageDriver)) {
        page->setOrigin(CodePage::Origin::languageDriver);
        return *page;
    }
    return CodePage();
}

std::optional<std::string> recode(const CodePage& from, const CodePage& to, std::string_view bytes) {
    if (from == to) return std::string(bytes);
    const std::optional<std::u32string> characters =
        from.converter_->decode(bytes, CodePageConverter::BadByte::fail);
    if (!characters) return std::nullopt;
    return to.encode(*characters);
}

std::string fitToLength(const CodePage& page, std::string_view bytes, std::size_t length) {
    std::string fitted(bytes.substr(0, std::min(bytes.size(), length)));
    if (page.multiByte() && fitted.size() < bytes.size()) {
        // Never half a character: at most a character's bytes less.
        for (std::size_t cut = 0; cut < 4 && !fitted.empty(); ++cut) {
            if (page.converter_->endsOnCharacter(fitted)) break;
            fitted.pop_back();
        }
    }
    fitted.resize(length, ' ');
    return fitted;
}
