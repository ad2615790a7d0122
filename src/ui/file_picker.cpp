/*
 * Runs the file picker. readPickerEntries turns a folder into a list of PickerEntry values: a
 * drive entry, then "." and "..", then folders, then files matching the mask. pickFile loops over
 * one working directory. Each pass it builds the real folder with driveFolder, shows its path,
 * lists its entries and acts on the chosen one, until a file is picked or Esc is pressed. Choosing
 * the drive entry opens selectDrive, a row of lettered boxes; changing drive resets the working
 * directory to "/".
 */
#include "ui/file_picker.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "base/ascii.h"
#include "screen/text_util.h"
#include "screen/unicode.h"
#include "ui/dialogs.h"
#include "ui/drive_map.h"
#include "ui/popup_window.h"
#include "ui/ui.h"

namespace {

// The list's interior is 14 columns and items start at column 1: 13
// characters keep the right frame line (the scroll bar) clear.
constexpr std::size_t shownWidth = 13;
// Used as both the name and the shown text of the entry that is always first in the list.
const char* const driveEntry = "=DRIVE=";

// Names are UTF-8 and are cut on a whole character, a cell each.
std::string shownName(PickerEntry::Kind kind, const std::string& name) {
    // Decoding first lets the cut fall between characters. A folder keeps 11 characters inside its
    // brackets, 13 cells in all.
    const std::u32string characters = decodeUtf8(name);
    if (kind == PickerEntry::Kind::directory) {
        // A long name is cut, keeping the brackets that mark a directory.
        return "<" + encodeUtf8(std::u32string_view(characters).substr(0, shownWidth - 2)) + ">";
    }
    return encodeUtf8(std::u32string_view(characters).substr(0, shownWidth));
}

// The unique_ptr deleter, so every return from readPickerEntries closes the directory.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Whether an entry is a directory or a regular file, following symbolic links
// as the user expects of a link to a folder.
enum class EntryType { directory, file, other };

EntryType typeOf(const std::string& folder, const dirent* entry) {
#ifdef _DIRENT_HAVE_D_TYPE
    // When the file system reports the type, stat is skipped. Links and unknown types fall through
    // to stat, which follows links.
    if (entry->d_type == DT_DIR) return EntryType::directory;
    if (entry->d_type == DT_REG) return EntryType::file;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return EntryType::other;
#endif
    struct stat status {};
    // The folder passed in already ends in '/'. A failed stat, such as for a broken link, makes
    // the entry "other", so it is left out.
    if (stat((folder + entry->d_name).c_str(), &status) != 0) return EntryType::other;
    if (S_ISDIR(status.st_mode)) return EntryType::directory;
    if (S_ISREG(status.st_mode)) return EntryType::file;
    return EntryType::other;
}

// "/" and "/DATA/" stay; "" becomes "/"; "DATA" becomes "/DATA/".
std::string asDirectory(std::string directory) {
    if (directory.empty() || directory.front() != '/') directory.insert(directory.begin(), '/');
    // back() is safe here because the insert above leaves the string non-empty.
    if (directory.back() != '/') directory += '/';
    return directory;
}

// "/DATA/SALES/" becomes "/DATA/", "/DATA/" becomes "/".
std::string parentDirectory(const std::string& directory) {
    std::string parent = directory;
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    const std::size_t slash = parent.rfind('/');
    // For "/DATA/" the trimmed "/DATA" has its last slash at 0, and erasing from 1 leaves "/". For
    // "/" itself the result is also "/".
    parent.erase(slash == std::string::npos ? 0 : slash + 1);
    return parent.empty() ? std::string("/") : parent;
}

// The folder centred on the path row over a blanked row. A path too long for
// the row shows its end, where the folders nearest the user are.
void showPath(Screen& screen, const std::string& folder, int pathRow, std::uint8_t pathAttr) {
    putString(screen, std::string(80, ' '), pathAttr, pathRow, 0);
    std::u32string path = decodeUtf8(folder);
    // Keeps the last 80 characters.
    if (path.size() > 80) path.erase(0, path.size() - 80);
    // A 60-character path starts at column (80 - 60) / 2 = 10.
    putText(screen, path, pathAttr, pathRow, static_cast<int>(80 - path.size()) / 2);
}

void drawDriveBox(Screen& screen, int top, int drive, FrameStyle style) {
    // The boxes are 6 columns apart: drive 0 spans columns 22 to 26 and drive 5 spans 52 to 56.
    // Each letter goes in its box's middle column, 24 + 6 × drive.
    drawFrame(screen, top + 4, 22 + 6 * drive, top + 6, 26 + 6 * drive, style);
}

}  // namespace

// Compares ASCII letters without regard to case and other bytes as unsigned, so UTF-8 names sort
// after ASCII ones. When the common part is equal the shorter name comes first. A full case-blind
// tie falls back to byte order, so "A" comes before "a", which gives std::sort a strict ordering.
bool pickerNameBefore(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char x = asciiUpper(a[i]);
        const char y = asciiUpper(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// '?' takes any one byte and '*' any run of bytes, with ASCII letters compared without regard to
// case. On a mismatch after a '*', the star takes one more name byte and matching resumes after
// it. An empty name matches only a mask made of '*' alone.
bool maskMatches(std::string_view mask, std::string_view name) {
    // Iterative wildcard match with one point to come back to after a '*'.
    std::size_t m = 0;
    std::size_t n = 0;
    std::size_t starMask = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || asciiUpper(mask[m]) == asciiUpper(name[n]))) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

std::vector<PickerEntry> readPickerEntries(const std::string& folder, std::string_view mask, bool atDriveRoot) {
    std::vector<PickerEntry> entries;
    // The drive entry is present even when the folder is unset or cannot be opened, so the user
    // can still switch drives.
    entries.push_back({PickerEntry::Kind::drive, driveEntry, driveEntry});
    // An empty folder means the drive has no root.
    if (folder.empty()) return entries;

    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) return entries;
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";

    bool dot = false;
    bool dotDot = false;
    std::vector<std::string> directories;
    std::vector<std::string> files;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == ".") {
            dot = true;
        } else if (name == "..") {
            // Dropping ".." at a drive root keeps the user from climbing out of the drive.
            dotDot = !atDriveRoot;  // nothing above a drive's root
        } else if (name.front() == '.') {
            // Skips every other dot name, folders as well as files.
            continue;  // hidden
        } else if (const EntryType type = typeOf(prefix, entry); type == EntryType::directory) {
            directories.push_back(name);
        } else if (type == EntryType::file && maskMatches(mask, name)) {
            files.push_back(name);
        }
    }
    // The directory read has no order of its own (on most file systems it is
    // hash order): "." and ".." first, then the folders and then the files,
    // each by name without regard to case.
    std::sort(directories.begin(), directories.end(), pickerNameBefore);
    std::sort(files.begin(), files.end(), pickerNameBefore);
    auto add = [&entries](PickerEntry::Kind kind, const std::string& name) {
        entries.push_back({kind, name, shownName(kind, name)});
    };
    // "." is listed first; choosing it re-reads the same folder.
    if (dot) add(PickerEntry::Kind::directory, ".");
    if (dotDot) add(PickerEntry::Kind::directory, "..");
    for (const std::string& name : directories) add(PickerEntry::Kind::directory, name);
    for (const std::string& name : files) add(PickerEntry::Kind::file, name);
    return entries;
}

int pickFile(Ui& ui, std::string& result, std::string_view mask, PickerPlace place, const PickerLook& look) {
    std::string& drive = place.drive;
    std::string& directory = place.directory;
    const PopupStyle& style = look.list;
    try {
        // Whatever form the caller's directory has, working starts beginning and ending in "/".
        std::string working = asDirectory(directory);
        PopupHandle window = openPopup(ui, {5, 35, 21, 50}, style);
        if (!window) return 1;
        setPopupTitle(ui, *window, " Files ");
        // The list draws its item strings as UTF-8.
        window->utf8Items = true;
        const KeyWait wait(ui, listWait(" Files "));

        for (;;) {
            const int number = driveNumber(drive);
            // The folder is empty when the drive is not set; the path row then shows the drive
            // string and the working directory instead.
            const std::string folder = driveFolder(ui.driveMap(), number, working);
            showPath(ui, folder.empty() ? drive + working : folder, look.pathRow, look.pathAttr);

            // Being at the drive root is judged by the working directory alone, so ".." is left
            // out there.
            const std::vector<PickerEntry> entries = readPickerEntries(folder, mask, working == "/");
            std::vector<const char*> items;
            // The item array ends with a null pointer. The pointers stay valid while entries
            // lives, which is until the end of this pass.
            items.reserve(entries.size() + 1);
            for (const PickerEntry& entry : entries) items.push_back(entry.shown.c_str());
            items.push_back(nullptr);

            fillList(ui, *window, items.data(), 0);
            // Each new listing starts on the drive entry.
            int selection = 0;
            // Enter, and also Left, Right and F10, act on the highlighted entry.
            if (runList(ui, *window, selection) == listResult(ListExit::escape)) return 1;

            const PickerEntry& chosen = entries[static_cast<std::size_t>(selection)];
            switch (chosen.kind) {
                case PickerEntry::Kind::drive: {
                    // The drive popup opens at row 10, styled from the list's text, frame and
                    // highlight attributes.
                    const int picked =
                        selectDrive(ui, number, 10, {style.textAttr, style.frameAttr, style.highlightAttr, 0});
                    // A result of -1 (Esc, the same drive chosen again, or no popup) keeps the
                    // current drive and directory.
                    if (picked >= 0) {
                        drive = std::string(1, static_cast<char>('A' + picked)) + ":";
                        working = "/";
                    }
                    break;
                }
                case PickerEntry::Kind::directory:
                    if (chosen.name == "..") {
                        working = parentDirectory(working);
                    } else if (chosen.name != ".") {
                        // Appending the name and "/" keeps working ending in "/".
                        working += chosen.name + "/";
                    }
                    break;
                case PickerEntry::Kind::file:
                    // The full path of the file, with exactly one '/' between the folder and the
                    // name.
                    result = (folder.back() == '/' ? folder : folder + "/") + chosen.name;
                    directory = working;
                    return 0;
            }
        }
    } catch (const std::bad_alloc&) {
        return 1;
    }
}

// Returns the chosen drive 0 to 5, or -1 for Esc, for Enter on the current drive, or when the
// popup cannot be opened.
int selectDrive(Ui& ui, int current, int top, const PopupStyle& style) {
    const std::uint8_t textAttr = style.textAttr;
    const CursorPosition cursor = getCursorPosition(ui);
    hideCursor(ui);
    PopupHandle window = openPopup(ui, {top, 20, top + 8, 60}, style);
    if (!window) {
        setCursorPosition(ui, cursor.row, cursor.column);
        return -1;
    }
    putWindowText(ui, *window, "Press <Enter> to accept", textAttr, 0, -1);
    putWindowText(ui, *window, "Press <ESC>   to abort", textAttr, 1, -1);
    putWindowText(ui, *window, "Select Drive using arrows", textAttr, 6, -1);

    // An out-of-range current starts the selection on A.
    int selected = (current >= 0 && current < driveCount) ? current : 0;
    for (int drive = 0; drive < driveCount; ++drive) {
        drawDriveBox(ui, top, drive, drive == selected ? 1 : 0);
        putString(ui, std::string(1, static_cast<char>('A' + drive)), textAttr, top + 5, 24 + 6 * drive);
    }

    auto leave = [&](int result) {
        closePopup(window);
        setCursorPosition(ui, cursor.row, cursor.column);
        return result;
    };
    auto select = [&](int drive) {
        drawDriveBox(ui, top, selected, 0);
        selected = drive;
        drawDriveBox(ui, top, selected, 1);
    };

    const KeyWait wait(ui, "Select Drive");
    for (;;) {
        switch (readKey(ui)) {
            case Key::Tab:
            case Key::Space:
            case Key::Right:
            case Key::Down:
                // Both directions wrap, so going forward from F reaches A.
                select((selected + 1) % driveCount);
                break;
            case Key::Left:
            case Key::Up:
                // Adding driveCount - 1 steps back one without going negative, so going back from
                // A reaches F.
                select((selected + driveCount - 1) % driveCount);
                break;
            case Key::Esc:
                return leave(-1);
            case Key::Enter:
                if (selected == current) return leave(-1);
                // Only the two removable drives can lack their medium.
                if (selected <= 1 && !ui.driveMap().isReady(selected)) {
                    std::string message = "Drive A is not ready. Choose another drive please.";
                    // Index 6 is the letter after "Drive ".
                    message[6] = static_cast<char>('A' + selected);
                    showMessage(ui, message, style.frameAttr);
                    // The break keeps the drive popup open so that another drive can be chosen.
                    break;
                }
                return leave(selected);
            default:
                break;
        }
    }
}
