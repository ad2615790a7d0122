// ASCII letter case, the same in every locale: only a to z change, every other
// byte (digits, signs, the upper half of a code page) stays as it is.
#pragma once

#include <concepts>
#include <string>

template <std::integral Char>
constexpr Char asciiUpper(Char c) {
    return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
}

inline std::string asciiUpperText(std::string text) {
    for (char& c : text) c = asciiUpper(c);
    return text;
}
