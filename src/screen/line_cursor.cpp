/*
 * Implements the two line-editor models: press turns a key into a change of line and cursor and
 * reports it in a LineKeyEffect, while type() decides whether a character goes in. InputLineCursor
 * edits char32_t cells and, for UTF-8 text, measures the encoded line after each character.
 * GraphLineCursor edits a byte string through lineText's fixed-length shifts.
 */
#include "screen/line_cursor.h"

#include <utility>

#include "screen/unicode.h"

// U"héllo  " gives 6: the two trailing blanks are not counted, and é takes two bytes.
std::size_t usedUtf8Bytes(const std::u32string& line) {
    std::size_t end = line.size();
    while (end > 0 && line[end - 1] == U' ') --end;
    return encodeUtf8(std::u32string_view(line).substr(0, end)).size();
}

InputLineCursor::InputLineCursor(std::u32string line, bool utf8, std::size_t bytes, LineFilter takes)
    : line_(std::move(line)), utf8_(utf8), bytes_(bytes), takes_(std::move(takes)) {}

LineKeyEffect InputLineCursor::press(KeyCode key) {
    LineKeyEffect effect;
    switch (key) {
        case Key::Backspace:
            if (position_ >= 1) {
                --position_;
                line_[position_] = U' ';
                effect.changed = true;
                effect.changedAt = position_;
            }
            break;
        case Key::Left:
            if (position_ >= 1) --position_;
            break;
        case Key::Right:
            // Right stops on the last cell; only typing moves the cursor past it, after which
            // type() takes nothing more and does not beep.
            if (position_ + 1 < line_.size()) ++position_;
            break;
        default:
            if (type(key, effect)) {
                effect.changed = true;
                effect.changedAt = position_++;
            }
            break;
    }
    return effect;
}

bool InputLineCursor::type(KeyCode key, LineKeyEffect& effect) {
    // Plain text takes the printable ASCII characters only.
    const char32_t character = utf8_ ? typedCharacter(key) : (key < 0x10000 ? (key & 0xFF) : 0);
    if (position_ >= line_.size() || character == 0 || (!utf8_ && (character < 0x20 || character > 0x7E))) {
        return false;
    }
    if (utf8_ && takes_ && !takes_(character)) {
        effect.refused = true;
        return false;
    }
    const char32_t before = line_[position_];
    line_[position_] = character;
    // The character is written first so the whole line can be measured, and undone on overflow:
    // with bytes_ 5 and "abcd", 'é' typed into cell 4 makes 6 bytes and is refused.
    if (utf8_ && usedUtf8Bytes(line_) > bytes_) {
        // The text's bytes would not fit the buffer.
        line_[position_] = before;
        effect.refused = true;
        return false;
    }
    return true;
}

GraphLineCursor::GraphLineCursor(std::string text, std::size_t length, bool insert)
    : text_(std::move(text)), length_(length), insert_(insert) {
    // The padding gives deleteAt and insertAt length_ characters to shift within.
    if (text_.size() < length_) text_.resize(length_, ' ');
}

LineKeyEffect GraphLineCursor::press(KeyCode key) {
    LineKeyEffect effect;
    switch (key) {
        case Key::Backspace:
            // Each move or delete beeps at the edge it cannot pass; Home, End and Ins never beep.
            effect.refused = position_ == 0;
            if (!effect.refused) lineText::deleteAt(text_, --position_, length_);
            break;
        case Key::Del:
            effect.refused = position_ >= length_;
            if (!effect.refused) lineText::deleteAt(text_, position_, length_);
            break;
        case Key::Left:
            effect.refused = position_ == 0;
            if (!effect.refused) --position_;
            break;
        case Key::Right:
            effect.refused = position_ >= length_;
            if (!effect.refused) ++position_;
            break;
        case Key::Home: position_ = 0; break;
        case Key::End: position_ = length_; break;
        case Key::Ins: insert_ = !insert_; break;
        default: effect.refused = !type(key); break;
    }
    return effect;
}

bool GraphLineCursor::type(KeyCode key) {
    const auto character = static_cast<char>(key & 0xFF);
    // Keys without a character (function keys, Ctrl letters) would put
    // control bytes into a file name.
    if (position_ >= length_ || static_cast<unsigned char>(character) < 0x20) return false;
    if (insert_) {
        lineText::insertAt(text_, position_, length_, character);
    } else {
        text_[position_] = character;
    }
    ++position_;
    return true;
}
