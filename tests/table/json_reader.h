// A small reader for the JSON that the fixture tools write (objects, arrays,
// strings, numbers, true/false/null), enough to compare tables against it.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tabletest {

// One struct for every kind; only the fields matching kind are meaningful. A string sets text, an
// array sets items, and an object sets members.
struct JsonValue {
    enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    // Duplicate keys are all kept; find returns the first of them.
    std::vector<std::pair<std::string, JsonValue>> members;  // in file order

    // A linear search that returns null when the key is absent or the value is not an object.
    const JsonValue* find(const std::string& key) const {
        for (const auto& member : members) {
            if (member.first == key) {
                return &member.second;
            }
        }
        return nullptr;
    }
};

// Holds a reference to the text, so the string must outlive the reader.
class JsonReader {
public:
    explicit JsonReader(const std::string& text) : text_(text) {}

    // False when the text is not well-formed JSON.
    bool read(JsonValue& value) {
        // After the value only whitespace may remain, so "1 2" fails.
        if (!parseValue(value)) {
            return false;
        }
        skipSpace();
        return pos_ == text_.size();
    }

private:
    // Skips JSON's four whitespace characters.
    void skipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' ||
                                       text_[pos_] == '\t')) {
            ++pos_;
        }
    }

    // Skips whitespace first, so punctuation may be surrounded by blanks.
    bool take(char c) {
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Does not skip whitespace; parseValue has already done so before calling it.
    bool word(const char* w) {
        std::string s(w);
        if (text_.compare(pos_, s.size(), s) == 0) {
            pos_ += s.size();
            return true;
        }
        return false;
    }

    // Handles code points up to 0xFFFF, the most four hex digits give. 0xE9 becomes the two bytes
    // C3 A9.
    static void appendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Unescaped bytes, UTF-8 included, are copied as they stand.
    bool parseString(std::string& out) {
        if (!take('"')) {
            return false;
        }
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            if (c == '"') {
                return true;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) {
                return false;
            }
            char e = text_[pos_++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                if (pos_ + 4 > text_.size()) {
                    return false;
                }
                // The four characters are read as hexadecimal.
                appendUtf8(out, static_cast<unsigned>(std::strtoul(text_.substr(pos_, 4).c_str(), nullptr, 16)));
                pos_ += 4;
                break;
            }
            default: out += e; break;
            }
        }
        return false;
    }

    bool parseValue(JsonValue& value) {
        skipSpace();
        if (pos_ >= text_.size()) {
            return false;
        }
        char c = text_[pos_];
        if (c == '{') {
            ++pos_;
            value.kind = JsonValue::Kind::object;
            if (take('}')) {
                return true;
            }
            do {
                std::string key;
                JsonValue member;
                // Keys must be strings followed by ':'. Any failure in a member fails the whole
                // object.
                if (!parseString(key) || !take(':') || !parseValue(member)) {
                    return false;
                }
                value.members.emplace_back(key, std::move(member));
            } while (take(','));
            return take('}');
        }
        if (c == '[') {
            ++pos_;
            value.kind = JsonValue::Kind::array;
            if (take(']')) {
                return true;
            }
            do {
                JsonValue item;
                if (!parseValue(item)) {
                    return false;
                }
                value.items.push_back(std::move(item));
            } while (take(','));
            return take(']');
        }
        if (c == '"') {
            value.kind = JsonValue::Kind::string;
            return parseString(value.text);
        }
        if (word("true") || word("false")) {
            value.kind = JsonValue::Kind::boolean;
            // Only "true" ends in "ue", which tells the two words apart after either matched.
            value.boolean = text_[pos_ - 1] == 'e' && text_[pos_ - 2] == 'u';
            return true;
        }
        if (word("null")) {
            value.kind = JsonValue::Kind::null;
            return true;
        }
        char* end = nullptr;
        // Anything strtod reads from here is taken as the number. If strtod reads nothing, end
        // stays at the start and the value fails.
        value.number = std::strtod(text_.c_str() + pos_, &end);
        if (end == text_.c_str() + pos_) {
            return false;
        }
        value.kind = JsonValue::Kind::number;
        // Parsing resumes where strtod stopped.
        pos_ = static_cast<std::size_t>(end - text_.c_str());
        return true;
    }

    const std::string& text_;
    std::size_t pos_ = 0;
};

}  // namespace tabletest
