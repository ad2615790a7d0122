#include "table/table_format.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "table/table_file.h"

namespace {

constexpr std::array<TableVersion, 13> versions{{
    {0x03, "dBASE III", DescriptorLayout::dBase3, false, 0, true},
    {0x63, "dBASE IV SQL", DescriptorLayout::dBase3, false, 0, true},
    {0x83, "dBASE III + memo", DescriptorLayout::dBase3, false, 0, true},
    {0x8B, "dBASE IV + memo", DescriptorLayout::dBase3, false, 0, true},
    {0xCB, "dBASE IV + memo", DescriptorLayout::dBase3, false, 0, true},
    {0xFB, "FoxBASE", DescriptorLayout::dBase3, false, 0, true},
    {0xF5, "FoxPro 2 + memo", DescriptorLayout::dBase3, false, 0, true},
    {0x04, "dBASE 7", DescriptorLayout::dBase7, false, 0, false},
    {0x8C, "dBASE 7 + memo", DescriptorLayout::dBase7, false, 0, false},
    {0x30, "Visual FoxPro", DescriptorLayout::dBase3, true, 263, false},
    {0x31, "Visual FoxPro", DescriptorLayout::dBase3, true, 263, false},
    {0x32, "Visual FoxPro", DescriptorLayout::dBase3, true, 263, false},
    {0xF3, "FoxPro 2 + memo", DescriptorLayout::dBase3, false, 0, true},
}};

std::int32_t readLe32s(const unsigned char* b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                     (static_cast<std::uint32_t>(b[2]) << 16) |
                                     (static_cast<std::uint32_t>(b[3]) << 24));
}

std::uint64_t readLe64(const unsigned char* b) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
    return v;
}

std::uint64_t readBe64(const unsigned char* b) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | b[i];
    return v;
}

double bitsToDouble(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Right-aligned in width characters; a text too wide shows as asterisks, as
// a number that does not fit its field does.
void putRight(const std::string& text, std::uint16_t width, char* out) {
    if (text.size() > width) {
        std::memset(out, '*', width);
        return;
    }
    std::memset(out, ' ', width - text.size());
    std::memcpy(out + (width - text.size()), text.data(), text.size());
}

void putLeft(const std::string& text, std::uint16_t width, char* out) {
    const std::size_t n = std::min<std::size_t>(text.size(), width);
    std::memcpy(out, text.data(), n);
    std::memset(out + n, ' ', width - n);
}

std::string fixed(double value, int decimals) {
    if (!std::isfinite(value)) return {};
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::uint16_t storedWidth(const FieldDescriptor& field) { return field.storedLength; }
std::uint16_t integerWidth(const FieldDescriptor&) { return 11; }
std::uint16_t doubleWidth(const FieldDescriptor& field) { return static_cast<std::uint16_t>(std::max(20, 2 + field.decimals + 18)); }
std::uint16_t currencyWidth(const FieldDescriptor&) { return 21; }
std::uint16_t dateTimeWidth(const FieldDescriptor&) { return 17; }
std::uint16_t binaryWidth(const FieldDescriptor&) { return 8; }

void showStored(const FieldDescriptor& field, const unsigned char* bytes, char* out) {
    std::memcpy(out, bytes, field.storedLength);
}

// Visual FoxPro: a 32-bit little-endian integer.
void showIntegerLe(const FieldDescriptor&, const unsigned char* bytes, char* out) {
    putRight(std::to_string(readLe32s(bytes)), 11, out);
}

// dBASE 7: big-endian with the sign bit flipped, so that the bytes sort as the numbers.
void showInteger7(const FieldDescriptor&, const unsigned char* bytes, char* out) {
    const std::uint32_t raw = (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
                              (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
    putRight(std::to_string(static_cast<std::int32_t>(raw ^ 0x80000000u)), 11, out);
}

void showDoubleLe(const FieldDescriptor& field, const unsigned char* bytes, char* out) {
    putRight(fixed(bitsToDouble(readLe64(bytes)), field.decimals), doubleWidth(field), out);
}

// dBASE 7: big-endian; a positive number has its sign bit set, a negative one
// all its bits flipped, so that the bytes sort as the numbers.
void showDouble7(const FieldDescriptor& field, const unsigned char* bytes, char* out) {
    std::uint64_t raw = readBe64(bytes);
    raw = (raw & 0x8000000000000000ull) != 0 ? raw ^ 0x8000000000000000ull : ~raw;
    putRight(fixed(bitsToDouble(raw), field.decimals), doubleWidth(field), out);
}

// Currency: a 64-bit little-endian count of ten-thousandths.
void showCurrency(const FieldDescriptor&, const unsigned char* bytes, char* out) {
    const auto value = static_cast<std::int64_t>(readLe64(bytes));
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%llu.%04llu", value < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 10000), static_cast<unsigned long long>(magnitude % 10000));
    putRight(buffer, 21, out);
}

// Date and time: the Julian day and the milliseconds since midnight, both
// 32-bit little-endian; day 0 is an empty value.
void showDateTime(const FieldDescriptor&, const unsigned char* bytes, char* out) {
    putLeft(dateTimeText(readLe32s(bytes), readLe32s(bytes + 4)), 17, out);
}

// dBASE 7 time stamps: a double in dBASE 7's order-preserving form, the
// milliseconds since the start of Julian day 0.
void showTimestamp7(const FieldDescriptor&, const unsigned char* bytes, char* out) {
    std::uint64_t raw = readBe64(bytes);
    if (raw == 0) {
        putLeft({}, 17, out);
        return;
    }
    raw = (raw & 0x8000000000000000ull) != 0 ? raw ^ 0x8000000000000000ull : ~raw;
    const double ms = bitsToDouble(raw);
    const double days = std::floor(ms / 86400000.0);
    // A value no calendar holds shows empty (and is never cast out of range).
    if (!std::isfinite(days) || days < 1 || days > 5373484) {
        putLeft({}, 17, out);
        return;
    }
    putLeft(dateTimeText(static_cast<std::int32_t>(days), static_cast<std::int32_t>(ms - days * 86400000.0)), 17,
            out);
}

void showBinary(const FieldDescriptor&, const unsigned char*, char* out) { std::memcpy(out, "<binary>", 8); }

constexpr FieldType storedRow(char letter, bool numeric, bool writable) {
    return FieldType{letter, numeric ? 'N' : letter, true, numeric, writable, SortOrder::bytes, storedWidth, showStored};
}

constexpr std::array<FieldType, 17> commonTypes{{
    storedRow('C', false, true),
    storedRow('N', true, true),
    storedRow('F', true, true),
    storedRow('D', false, true),
    storedRow('L', false, true),
    storedRow('M', false, true),
    {'I', 'N', false, true, false, SortOrder::value, integerWidth, showIntegerLe},
    {'+', 'N', false, true, false, SortOrder::value, integerWidth, showIntegerLe},
    {'B', 'N', false, true, false, SortOrder::value, doubleWidth, showDoubleLe},
    {'O', 'N', false, true, false, SortOrder::value, doubleWidth, showDoubleLe},
    {'Y', 'N', false, true, false, SortOrder::value, currencyWidth, showCurrency},
    {'T', 'C', false, false, false, SortOrder::bytes, dateTimeWidth, showDateTime},
    {'V', 'C', true, false, false, SortOrder::bytes, storedWidth, showStored},
    {'G', 'G', false, false, false, SortOrder::bytes, binaryWidth, showBinary},
    {'P', 'P', false, false, false, SortOrder::bytes, binaryWidth, showBinary},
    {'W', 'W', false, false, false, SortOrder::bytes, binaryWidth, showBinary},
    {'Q', 'Q', false, false, false, SortOrder::bytes, binaryWidth, showBinary},
}};

constexpr std::array<FieldType, 4> dBase7Types{{
    {'I', 'N', false, true, false, SortOrder::value, integerWidth, showInteger7},
    {'+', 'N', false, true, false, SortOrder::value, integerWidth, showInteger7},
    {'O', 'N', false, true, false, SortOrder::value, doubleWidth, showDouble7},
    {'@', 'C', false, false, false, SortOrder::bytes, dateTimeWidth, showTimestamp7},
}};

constexpr FieldType foxProDateTime{'@', 'C', false, false, false, SortOrder::bytes, dateTimeWidth, showDateTime};
constexpr FieldType memoReference = storedRow('B', false, false);
// A letter this editor does not know: its bytes as they are, kept as stored.
constexpr FieldType unknownType = storedRow('?', false, true);

}  // namespace

const TableVersion* findTableVersion(std::uint8_t byte) {
    for (const TableVersion& version : versions) {
        if (version.byte == byte) return &version;
    }
    return nullptr;
}

namespace {

// A row that reads a binary value needs the bytes it reads (4 for an
// integer, 8 for the others): a field stored shorter than that, which only a
// damaged header declares, is shown as it is stored.
const FieldType& fitting(const FieldType& type, std::uint16_t storedLength) {
    if (type.asStored || type.show == showBinary || type.shownWidth == storedWidth) return type;
    const std::uint16_t reads = type.show == showIntegerLe || type.show == showInteger7 ? 4 : 8;
    return storedLength < reads ? unknownType : type;
}

}  // namespace

const FieldType& findFieldType(const TableVersion& version, char letter, std::uint16_t storedLength) {
    const char upper = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
    if (version.layout == DescriptorLayout::dBase7) {
        for (const FieldType& type : dBase7Types) {
            if (type.letter == upper) return fitting(type, storedLength);
        }
    }
    if (upper == '@') return fitting(foxProDateTime, storedLength);
    // dBASE IV's B is a memo reference of 10 bytes; Visual FoxPro's a double.
    if (upper == 'B' && storedLength != 8) return memoReference;
    for (const FieldType& type : commonTypes) {
        if (type.letter == upper) return fitting(type, storedLength);
    }
    return unknownType;
}

std::int64_t julianDayToCivil(std::int64_t julianDay, int& month, int& day) {
    // Fliegel and Van Flandern's conversion of a Julian day number.
    std::int64_t l = julianDay + 68569;
    const std::int64_t n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    const std::int64_t i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const std::int64_t j = 80 * l / 2447;
    day = static_cast<int>(l - 2447 * j / 80);
    l = j / 11;
    month = static_cast<int>(j + 2 - 12 * l);
    return 100 * (n - 49) + i + l;
}

std::string dateTimeText(std::int32_t julianDay, std::int32_t milliseconds) {
    if (julianDay <= 0) return {};
    // Rounded to the second, as shown.
    std::int64_t seconds = (static_cast<std::int64_t>(milliseconds) + 500) / 1000;
    std::int64_t dayNumber = julianDay;
    if (seconds >= 86400) {
        dayNumber += seconds / 86400;
        seconds %= 86400;
    }
    if (seconds < 0) seconds = 0;
    int month = 0;
    int day = 0;
    const std::int64_t year = julianDayToCivil(dayNumber, month, day);
    if (year < 0 || year > 9999) return {};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04lld%02d%02d %02lld:%02lld:%02lld", static_cast<long long>(year), month,
                  day, static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
    return buffer;
}
