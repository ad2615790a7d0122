#include "browse/field_cursor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "table/field_value.h"

namespace {

constexpr KeyCode kCtrlT = ctrlKey('T');

bool keptByte(char32_t c) { return c >= 0xDC00 && c <= 0xDCFF; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The decimals a numeric field is edited with: a point needs at least one
// integer position before it, so a descriptor with more decimals than that
// has no usable point.
int usableDecimals(const FieldDescriptor& field) {
    const int decimals = field.decimals;
    return decimals > 0 && decimals <= field.length - 2 ? decimals : 0;
}

bool malformedDecimals(const FieldDescriptor& field) {
    return field.decimals > 0 && usableDecimals(field) == 0;
}

// The number in `text`: leading blanks skipped, then an optional minus sign
// and the run of digits after it. Empty when there is neither; "-" for a sign
// without digits.
std::string digitRun(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string run;
    if (i < text.size() && text[i] == '-') {
        run = "-";
        ++i;
    }
    while (i < text.size() && isDigit(text[i])) run += text[i++];
    return run;
}

// The integer part of a number as stored, from its digitRun: "0" when it has
// no digits. A minus sign stays unless the whole number (the fraction
// included) is zero: "-" alone is 0, "-" before the fraction .5 is -0.5.
std::string storedInteger(const std::string& run, bool fractionZero) {
    const bool negative = !run.empty() && run[0] == '-';
    std::string digits = negative ? run.substr(1) : run;
    if (digits.empty()) digits = "0";
    const bool zero = fractionZero && digits.find_first_not_of('0') == std::string::npos;
    return negative && !zero ? "-" + digits : digits;
}

// A stored number as the form shows it: its value (read as atof reads it)
// right-aligned in `length` characters with `decimals` decimals. A field of
// blanks stays blank; a value that does not fit the layout shows as stars
// ("*****.**"), which no typed value can keep.
std::string numberLayout(const std::string& text, int length, int decimals) {
    if (text.find_first_not_of(' ') == std::string::npos) return text;
    double value = fieldNumber(text);
    // No "-0.00" for a value that rounds to zero.
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0.0;
    if (std::isfinite(value)) {
        char laidOut[400];
        const int n = std::snprintf(laidOut, sizeof laidOut, "%*.*f", length, decimals, value);
        if (n == length) return laidOut;
    }
    if (decimals == 0) return std::string(static_cast<std::size_t>(length), '*');
    return std::string(static_cast<std::size_t>(length - decimals - 1), '*') + "." +
           std::string(static_cast<std::size_t>(decimals), '*');
}

std::string rightAligned(const std::string& text, int width) {
    if (width <= 0) return {};
    if (static_cast<int>(text.size()) >= width) return text.substr(text.size() - static_cast<std::size_t>(width));
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// The two century digits for a two-digit year typed into a date that had no
// century: the century that puts the year at most 20 years after today.
std::string centuryFor(const Clock& clock, char y1, char y2) {
    const int thisYear = clock.today().year;
    const int yy = (y1 - '0') * 10 + (y2 - '0');
    int year = thisYear / 100 * 100 + yy;
    if (year > thisYear + 20) year -= 100;
    char text[8];
    std::snprintf(text, sizeof text, "%02d", (year / 100) % 100);
    return text;
}

}  // namespace

FieldEdit editableValue(const FieldDescriptor& field, std::string_view stored) {
    FieldEdit edit;
    edit.type = upperType(field.type);
    const int length = field.length;
    std::string text(stored.substr(0, std::min(stored.size(), static_cast<std::size_t>(length))));
    text.resize(static_cast<std::size_t>(length), ' ');
    switch (edit.type) {
        case 'N': {
            const int decimals = usableDecimals(field);
            // Other programs store numbers left-aligned, with fewer decimals or
            // none: the form shows every one by its value, in its layout.
            if (!malformedDecimals(field)) text = numberLayout(text, length, decimals);
            if (decimals > 0) {
                const int integerLength = length - decimals - 1;
                edit.mask = std::string(static_cast<std::size_t>(integerLength), '_') + "." +
                            std::string(static_cast<std::size_t>(decimals), '_');
                edit.value = text.substr(0, static_cast<std::size_t>(integerLength)) +
                             text.substr(static_cast<std::size_t>(integerLength) + 1);
            } else {
                edit.mask = std::string(static_cast<std::size_t>(length), '_');
                edit.value = text;
            }
            break;
        }
        case 'D':
            if (text.size() < 8) text.resize(8, ' ');
            edit.mask = "__/__/__";
            edit.value = text.substr(4, 2) + text.substr(6, 2) + text.substr(2, 2);
            edit.century = text.substr(0, 2);
            break;
        case 'L':
            edit.mask = "_";
            edit.value = text.empty() ? std::string(" ") : text.substr(0, 1);
            break;
        default:
            edit.mask = std::string(static_cast<std::size_t>(length), '_');
            edit.value = text;
            break;
    }
    return edit;
}

std::string maskedText(const FieldEdit& edit) {
    std::string text = edit.mask;
    std::size_t next = 0;
    for (char& c : text) {
        if (c == '_') c = next < edit.value.size() ? edit.value[next++] : ' ';
    }
    return text;
}

bool acceptsCharacter(char type, unsigned char character) {
    if (character < 0x20) return false;
    switch (upperType(type)) {
        case 'L': return character == 'T' || character == 'F' || character == 't' || character == 'f';
        case 'N': return isDigit(static_cast<char>(character)) || character == ' ';
        case 'D': return isDigit(static_cast<char>(character));
        case 'M': return false;
        default: return true;
    }
}

namespace {

// A number's stored characters: the integer part right-aligned (blank-padded)
// and, with decimals, the point and the fraction filled with zeros from its
// first character that is not a digit. Without decimals a value without a
// number stays blank; with them its integer part is "0".
std::string storedNumber(const FieldDescriptor& field, const std::string& value) {
    if (malformedDecimals(field)) return value;
    const int length = field.length;
    const int decimals = usableDecimals(field);
    if (decimals == 0) {
        const std::string run = digitRun(value);
        return rightAligned(run.empty() ? run : storedInteger(run, true), length);
    }
    const auto integerLength = static_cast<std::size_t>(length - decimals - 1);
    std::string fraction = value.substr(std::min(integerLength, value.size()), static_cast<std::size_t>(decimals));
    fraction.resize(static_cast<std::size_t>(decimals), ' ');
    const auto end = std::find_if(fraction.begin(), fraction.end(), [](char c) { return !isDigit(c); });
    std::fill(end, fraction.end(), '0');
    const bool fractionZero = fraction.find_first_not_of('0') == std::string::npos;
    const std::string run = digitRun(std::string_view(value).substr(0, std::min(integerLength, value.size())));
    return rightAligned(storedInteger(run, fractionZero), static_cast<int>(integerLength)) + "." + fraction;
}

}  // namespace

std::string storedValue(const Clock& clock, const FieldDescriptor& field, const FieldEdit& edit,
                        std::string_view stored) {
    const int length = field.length;
    std::string out(stored.substr(0, std::min(stored.size(), static_cast<std::size_t>(length))));
    out.resize(static_cast<std::size_t>(length), ' ');
    const std::string& value = edit.value;
    switch (upperType(field.type)) {
        case 'L':
            if (length > 0 && !value.empty()) {
                out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
            }
            break;
        case 'D': {
            std::string v = value;
            v.resize(6, ' ');
            // Month, day and year all blank: an empty date, century and all.
            if (v.find_first_not_of(' ') == std::string::npos) {
                out.assign(out.size(), ' ');
                break;
            }
            if (v[0] > '1') v[0] = '1';
            if (v[0] == '1' && v[1] > '2') v[1] = '2';
            if (v[2] > '3') v[2] = '3';
            if (v[2] == '3' && v[3] > '1') v[3] = '1';
            std::string century = edit.century;
            century.resize(2, ' ');
            // A date typed into an empty field has no century to keep: a
            // blank one would leave a date no program can read.
            if (!(isDigit(century[0]) && isDigit(century[1])) && isDigit(v[4]) && isDigit(v[5])) {
                century = centuryFor(clock, v[4], v[5]);
            }
            const std::string date = century + v.substr(4, 2) + v.substr(0, 2) + v.substr(2, 2);
            out.replace(0, std::min<std::size_t>(date.size(), out.size()), date.substr(0, out.size()));
            break;
        }
        case 'N': out = storedNumber(field, value); break;
        default:
            out = value;
            break;
    }
    out.resize(static_cast<std::size_t>(length), ' ');
    return out;
}

FieldCursor::FieldCursor(FieldEdit edit) : edit_(std::move(edit)) {}

std::size_t FieldCursor::column() const {
    // The index-th '_' of the mask, or the mask's end.
    std::size_t seen = 0;
    for (std::size_t at = 0; at < edit_.mask.size(); ++at) {
        if (edit_.mask[at] != '_') continue;
        if (seen++ == index_) return at;
    }
    return edit_.mask.size();
}

bool FieldCursor::stepBack() {
    if (index_ == 0) return false;
    --index_;
    return true;
}

FieldKeyEffect FieldCursor::press(KeyCode key, bool insert) {
    FieldKeyEffect effect;
    // Past the end there is nothing the keys could work on.
    if (pastEnd()) return effect;
    if (move(key, effect) || erase(key, effect)) return effect;
    switch (key) {
        case Key::Backspace:
        case Key::Del:
        case kCtrlT: return effect;  // refused in a memo field
        default: type(key, insert, effect); return effect;
    }
}

// The keys that only move the cursor; false for any other key.
bool FieldCursor::move(KeyCode key, FieldKeyEffect& effect) {
    const std::string& value = edit_.value;
    switch (key) {
        case Key::Right:
            ++index_;
            effect.leaves = pastEnd();
            return true;
        case Key::Left: stepBack(); return true;
        case Key::Home: index_ = 0; return true;
        case Key::End:
            // The last non-blank position, or the first when all are blank.
            index_ = value.size() - 1;
            while (lineText::blankAt(value, index_) && stepBack()) {
            }
            return true;
        case Key::CtrlRight:
            index_ = lineText::wordRight(value, index_);
            effect.leaves = pastEnd();
            return true;
        case Key::CtrlLeft:
            if (index_ == 0) {
                effect.leaves = true;
            } else {
                index_ = lineText::wordLeft(value, index_);
            }
            return true;
        default: return false;
    }
}

// The deleting keys; false for any other key, and for them in a memo field:
// it holds the reference to its text in the memo file, so the link is never
// lost.
bool FieldCursor::erase(KeyCode key, FieldKeyEffect& effect) {
    if (edit_.type == 'M') return false;
    switch (key) {
        case Key::Backspace:
            if (!stepBack()) return true;
            deleteAtCursor();
            break;
        case Key::Del: deleteAtCursor(); break;
        case kCtrlT:
            // A word goes with the blanks after it; a run of blanks alone.
            for (std::size_t n = lineText::wordDeletes(edit_.value, index_); n > 0; --n) deleteAtCursor();
            break;
        default: return false;
    }
    effect.redraw = true;
    return true;
}

std::size_t FieldCursor::integerEnd() const {
    const std::size_t point = edit_.mask.find('.');
    return point == std::string::npos ? edit_.value.size() : point;
}

bool FieldCursor::takes(char character) const {
    if (edit_.type == 'N' && character == '-') return index_ < integerEnd();
    return acceptsCharacter(edit_.type, static_cast<unsigned char>(character));
}

void FieldCursor::typePoint(FieldKeyEffect& effect) {
    const std::size_t point = edit_.mask.find('.');
    if (point == std::string::npos || index_ >= point) return;
    std::string typed = edit_.value.substr(0, index_);
    typed.erase(0, std::min(typed.find_first_not_of(' '), typed.size()));
    typed.erase(typed.find_last_not_of(' ') + 1);
    edit_.value.replace(0, point, std::string(point - typed.size(), ' ') + typed);
    index_ = point;
    effect.redraw = true;
}

void FieldCursor::type(KeyCode key, bool insert, FieldKeyEffect& effect) {
    const auto character = static_cast<char>(key & 0xFF);
    if (edit_.type == 'N' && character == '.') {
        typePoint(effect);
        return;
    }
    if (!takes(character)) return;
    std::string& value = edit_.value;
    if (insert) {
        lineText::insertAt(value, index_, value.size(), character);
        effect.redraw = true;
    }
    value[index_] = character;
    effect.typed = true;
    effect.character = character;
    effect.typedColumn = static_cast<int>(column());
    ++index_;
    effect.leaves = pastEnd();
}

bool completeValue(const FieldEdit& edit) {
    if (edit.type != 'D') return true;
    std::string v = edit.value;
    v.resize(6, ' ');
    return std::all_of(v.begin(), v.end(), isDigit) || v.find_first_not_of(' ') == std::string::npos;
}

TextFieldCursor::TextFieldCursor(const CodePage& page, std::string_view stored)
    : page_(page), stored_(stored), value_(page.decodeForEdit(stored)), length_(stored.size()) {}

std::size_t TextFieldCursor::byteCount(char32_t character) const {
    if (keptByte(character)) return 1;
    const std::optional<std::string> bytes = page_.encode(character);
    return bytes ? bytes->size() : 1;
}

std::size_t TextFieldCursor::totalBytes() const {
    std::size_t total = 0;
    for (const char32_t c : value_) total += byteCount(c);
    return total;
}

void TextFieldCursor::padToLength() {
    for (std::size_t total = totalBytes(); total < length_; ++total) value_ += U' ';
}

bool TextFieldCursor::stepBack() {
    if (index_ == 0) return false;
    --index_;
    return true;
}

// The rest of the value moves one place left; blanks enter at its end.
void TextFieldCursor::deleteAtCursor() {
    if (index_ >= value_.size()) return;
    value_.erase(index_, 1);
    padToLength();
    changed_ = true;
}

bool TextFieldCursor::type(char32_t character, bool insert) {
    if (!page_.encode(character)) return false;
    if (insert) {
        value_.insert(index_, 1, character);
        // Characters at the end fall off until the bytes fit again.
        while (totalBytes() > length_ && value_.size() > index_ + 1) value_.pop_back();
        if (totalBytes() > length_) {
            value_.erase(index_, 1);
            padToLength();
            return false;
        }
    } else {
        const char32_t before = value_[index_];
        value_[index_] = character;
        // Only blanks at the end make room for a longer character.
        while (totalBytes() > length_ && value_.size() > index_ + 1 && value_.back() == U' ') value_.pop_back();
        if (totalBytes() > length_) {
            value_[index_] = before;
            padToLength();
            return false;
        }
    }
    padToLength();
    changed_ = true;
    return true;
}

TextKeyEffect TextFieldCursor::press(KeyCode key, bool insert) {
    TextKeyEffect effect;
    if (pastEnd()) return effect;
    const bool wasChanged = changed_;
    changed_ = false;
    if (!move(key, effect)) {
        switch (key) {
            case Key::Backspace:
                if (stepBack()) deleteAtCursor();
                break;
            case Key::Del: deleteAtCursor(); break;
            case kCtrlT:
                // A word goes with the blanks after it; a run of blanks alone.
                for (std::size_t n = lineText::wordDeletes(value_, index_); n > 0; --n) deleteAtCursor();
                break;
            default: {
                const char32_t character = typedCharacter(key);
                if (character == 0) break;
                if (!type(character, insert)) {
                    effect.refused = true;
                    break;
                }
                ++index_;
                effect.leaves = pastEnd();
                break;
            }
        }
    }
    effect.changed = changed_;
    changed_ = changed_ || wasChanged;
    return effect;
}

// The keys that only move the cursor; false for any other key.
bool TextFieldCursor::move(KeyCode key, TextKeyEffect& effect) {
    switch (key) {
        case Key::Right: ++index_; break;
        case Key::Left: stepBack(); break;
        case Key::Home: index_ = 0; break;
        case Key::End:
            // The last non-blank position, or the first when all are blank.
            index_ = value_.size() - 1;
            while (lineText::blankAt(value_, index_) && stepBack()) {
            }
            break;
        case Key::CtrlRight: index_ = lineText::wordRight(value_, index_); break;
        case Key::CtrlLeft:
            if (index_ == 0) {
                effect.leaves = true;
                return true;
            }
            index_ = lineText::wordLeft(value_, index_);
            break;
        default: return false;
    }
    effect.leaves = pastEnd();
    return true;
}

std::u32string TextFieldCursor::shown() const {
    std::u32string text = value_;
    if (text.size() < length_) text.resize(length_, U' ');
    return text;
}

std::string TextFieldCursor::bytes() const {
    if (!changed_) return stored_;
    std::string text = page_.encodeForEdit(value_).value_or(stored_);
    text.resize(length_, ' ');
    return text;
}

