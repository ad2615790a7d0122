#include "browse/text_field.h"

#include "browse/record_form.h"
#include "browse/session.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "table/field_value.h"

namespace {

constexpr KeyCode kCtrlT = ctrlKey('T');

bool keptByte(char32_t c) { return c >= 0xDC00 && c <= 0xDCFF; }

}  // namespace

bool takesText(const FieldDescriptor& field) {
    switch (upperType(field.type)) {
        case 'N':
        case 'D':
        case 'L':
        case 'M': return false;
        default: return true;
    }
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
    if (v_ == 0) return false;
    --v_;
    return true;
}

// The rest of the value moves one place left; blanks enter at its end.
void TextFieldCursor::deleteAtCursor() {
    if (v_ >= value_.size()) return;
    value_.erase(v_, 1);
    padToLength();
    changed_ = true;
}

bool TextFieldCursor::type(char32_t character, bool insert) {
    if (!page_.encode(character)) return false;
    if (insert) {
        value_.insert(v_, 1, character);
        // Characters at the end fall off until the bytes fit again.
        while (totalBytes() > length_ && value_.size() > v_ + 1) value_.pop_back();
        if (totalBytes() > length_) {
            value_.erase(v_, 1);
            padToLength();
            return false;
        }
    } else {
        const char32_t before = value_[v_];
        value_[v_] = character;
        // Only blanks at the end make room for a longer character.
        while (totalBytes() > length_ && value_.size() > v_ + 1 && value_.back() == U' ') value_.pop_back();
        if (totalBytes() > length_) {
            value_[v_] = before;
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
    switch (key) {
        case Key::Right:
            ++v_;
            effect.leaves = pastEnd();
            break;
        case Key::Left: stepBack(); break;
        case Key::Home: v_ = 0; break;
        case Key::End:
            // The last non-blank position, or the first when all are blank.
            v_ = value_.size() - 1;
            while (blankAt() && stepBack()) {
            }
            break;
        case Key::Backspace:
            if (stepBack()) deleteAtCursor();
            break;
        case Key::Del: deleteAtCursor(); break;
        case kCtrlT: {
            // A word goes with the blanks after it; a run of blanks alone.
            const bool blank = blankAt();
            const std::size_t most = value_.size() - v_;
            for (std::size_t count = 0; count < most && !pastEnd() && blankAt() == blank; ++count) deleteAtCursor();
            if (!blank) deleteAtCursor();
            break;
        }
        case Key::CtrlRight: {
            const bool blank = blankAt();
            while (!pastEnd() && blankAt() == blank) ++v_;
            if (!blank) {
                while (!pastEnd() && blankAt()) ++v_;
            }
            effect.leaves = pastEnd();
            break;
        }
        case Key::CtrlLeft: {
            if (v_ == 0) {
                effect.leaves = true;
                break;
            }
            if (value_[v_ - 1] == U' ') stepBack();
            const bool blank = blankAt();
            while (blankAt() == blank && stepBack()) {
            }
            if (blank) {
                while (!blankAt() && stepBack()) {
                }
            }
            if (blankAt()) ++v_;
            break;
        }
        default: {
            const char32_t character = typedCharacter(key);
            if (character == 0) break;
            if (!type(character, insert)) {
                effect.refused = true;
                break;
            }
            ++v_;
            effect.leaves = pastEnd();
            break;
        }
    }
    effect.changed = changed_;
    changed_ = changed_ || wasChanged;
    return effect;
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

KeyCode editTextField(Session& session, RecordForm& form, int field, int entry) {
    TableFile& table = *form.table;
    std::string stored;
    getField(table, field + 1, stored);
    TextFieldCursor cursor(table.codePage, stored);
    const int row = form.firstFieldRow + entry;
    const std::uint8_t attribute = form.colours.entry;

    KeyCode key = 0;
    if (cursor.pastEnd()) {
        // Nothing to edit: the field is left with the next key.
        setCursorPosition(session, row, form.valueColumn);
        return readKey(session);
    }
    for (;;) {
        setCursorPosition(session, row, form.valueColumn + static_cast<int>(cursor.index()));
        key = readKey(session);
        if (closesField(key)) break;
        if (key == Key::Ins) {
            form.insert = !form.insert;
            if (form.insert) {
                setCursorShape(session, 1, 6);
            } else {
                setCursorShape(session, 6, 7);
            }
            continue;
        }
        if (key == Key::F1) {
            showRecordFormHelp(session, form.colours);
            continue;
        }
        const TextKeyEffect effect = cursor.press(key, form.insert);
        if (effect.refused) refusalBeep(session);
        if (effect.changed) putText(session, cursor.shown(), attribute, row, form.valueColumn);
        if (effect.leaves) break;
    }
    if (cursor.changed()) putField(table, field + 1, cursor.bytes());
    return key;
}
