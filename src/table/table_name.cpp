/*
 * Finds table files on a file system whose names are case-sensitive by resolving a typed path one
 * component at a time. findPathIgnoringCase and pathForNewFile split the name on '/' with
 * splitPath, then resolveParts walks the components from "/" or the current folder. A component
 * that exists as written is taken directly; otherwise matchInFolder scans that folder and compares
 * each entry through equalIgnoringCase, which decodes both names as UTF-8 and lowers each
 * character with lowerCase. findTableFile tries the typed name, the formed name and then the
 * case-insensitive match, in that order.
 */
#include "table/table_name.h"

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <locale.h>
#include <system_error>
#include <vector>
#include <wctype.h>

#include "base/ascii.h"
#include "table/code_page.h"

namespace fs = std::filesystem;

namespace {

// The lower case of a character, by the C library's Unicode tables (the
// C.UTF-8 locale's), whatever the program's own locale; ASCII letters only
// when that locale is missing.
char32_t lowerCase(char32_t c) {
    // Created once, on the first call, and kept for the whole process; it is null when the C.UTF-8
    // locale is missing, and then only ASCII letters are lowered.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (c < 0x80 || unicode == static_cast<locale_t>(nullptr)) {
        return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    }
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), unicode));
}

// Names are UTF-8: their characters are compared, each in lower case. A
// byte that is no UTF-8 must match itself.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    static const CodePage utf8 = *CodePage::named("UTF-8");
    const std::u32string left = utf8.decodeForEdit(a);
    const std::u32string right = utf8.decodeForEdit(b);
    // Names that decode to different numbers of characters can never match, so the loop below may
    // compare position by position.
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (lowerCase(left[i]) != lowerCase(right[i])) {
            return false;
        }
    }
    return true;
}

bool exists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::path(path), error);
}

bool isFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::exists(fs::path(path), error) && !fs::is_directory(fs::path(path), error);
}

std::vector<std::string_view> splitPath(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Empty components are skipped because end equals start there, so "/a//b/" gives just "a" and
    // "b"; the leading '/' is restored by the callers.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        if (end > start) {
            parts.push_back(name.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

std::string join(const std::string& base, std::string_view part) {
    // An empty base stands for the current folder, so the part stays relative; a base of "/" gives
    // "/part" without a doubled slash.
    if (base.empty()) {
        return std::string(part);
    }
    if (base.back() == '/') {
        return base + std::string(part);
    }
    return base + "/" + std::string(part);
}

// The entry of folder `base` that is `part` without regard to case; empty if none.
std::string matchInFolder(const std::string& base, std::string_view part) {
    std::error_code error;
    fs::directory_iterator entries(base.empty() ? fs::path(".") : fs::path(base), error);
    // A base that is no folder or cannot be read gives no match, which makes resolveParts return
    // false.
    if (error) {
        return {};
    }
    std::string best;
    for (const fs::directory_entry& entry : entries) {
        std::string entryName = entry.path().filename().string();
        // When several entries match, such as "Sales.dbf" and "sales.dbf", the smallest by byte
        // order wins ("Sales.dbf", since 'S' sorts before 's'), so the result does not depend on
        // the folder's listing order.
        if (equalIgnoringCase(entryName, part) && (best.empty() || entryName < best)) {
            best = entryName;
        }
    }
    return best;
}

// Resolves every component of `parts` in turn; false when one is not found.
bool resolveParts(std::string& path, const std::vector<std::string_view>& parts) {
    for (std::string_view part : parts) {
        std::string exact = join(path, part);
        // "." and ".." are kept as they are, without checking that they exist.
        if (part == "." || part == ".." || exists(exact)) {
            path = exact;
            continue;
        }
        std::string match = matchInFolder(path, part);
        if (match.empty()) {
            return false;
        }
        path = join(path, match);
    }
    return true;
}

}  // namespace

std::string withTableExtension(std::string_view name) {
    std::string result(name);
    // "X.DBF" has size 5 and a point at index 1, so it is kept; "A.DB" is shorter than 5 and gets
    // ".DBF".
    if (result.size() < 5 || result[result.size() - 4] != '.') {
        result += ".DBF";
    }
    return result;
}

std::string trimmedUpper(std::string_view typed) {
    // A name of only blanks gives npos, and the result is empty.
    const std::size_t end = typed.find_last_not_of(' ');
    return asciiUpperText(std::string(end == std::string_view::npos ? std::string_view() : typed.substr(0, end + 1)));
}

std::string formTableName(std::string_view typed) { return withTableExtension(trimmedUpper(typed)); }

std::string findPathIgnoringCase(std::string_view name) {
    if (name.empty()) {
        return {};
    }
    std::string exact(name);
    if (exists(exact)) {
        return exact;
    }
    // Components of an absolute name are resolved from the root, others from the current folder.
    std::string path = name.front() == '/' ? "/" : "";
    // A path made only of "." or ".." components is never checked inside resolveParts, so its
    // existence is checked here.
    if (!resolveParts(path, splitPath(name)) || !exists(path)) {
        return {};
    }
    return path;
}

std::string findTableFile(std::string_view typed, std::string_view formed) {
    const std::size_t end = typed.find_last_not_of(' ');
    const std::string asTyped(end == std::string_view::npos ? std::string_view() : typed.substr(0, end + 1));
    // Trying the name as typed first lets an exactly named file win over a different file that
    // merely matches without regard to case.
    for (const std::string& candidate : {asTyped, std::string(formed), findPathIgnoringCase(formed)}) {
        if (isFile(candidate)) return candidate;
    }
    return {};
}

std::string pathForNewFile(std::string_view name) {
    std::vector<std::string_view> parts = splitPath(name);
    // A bare name, or one that ends in '/', has no folders to resolve and is kept unchanged.
    if (parts.size() < 2 || name.back() == '/') {
        return std::string(name);
    }
    std::string_view last = parts.back();
    parts.pop_back();
    std::string path = name.front() == '/' ? "/" : "";
    if (!resolveParts(path, parts)) {
        return std::string(name);
    }
    return join(path, last);
}
