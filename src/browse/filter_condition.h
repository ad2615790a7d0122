// A window's filter as the user defined it: the field, the comparison and the
// value. Kept with the window; the filter commands fill it in and walk by it.
#pragma once

#include <string>

// filterComparison: the entries of the " Comparison " list, in order.
namespace FilterComparison {
inline constexpr int greater = 0;
inline constexpr int smaller = 1;
inline constexpr int greaterOrEqual = 2;
inline constexpr int smallerOrEqual = 3;
inline constexpr int equal = 4;
inline constexpr int count = 5;
}  // namespace FilterComparison

struct FilterCondition {
    std::string text;                            // filterText: the value, trailing blanks removed
    int field = 0;                               // filterField: from 0
    int comparison = FilterComparison::greater;  // filterComparison
    char type = 'C';                             // filterType: the field's type when defined
};
