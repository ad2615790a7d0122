#include "files/copy_structure.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "table/table_name.h"

namespace {

// Trailing blanks removed, ASCII letters in upper case.
std::string trimmedUpper(std::string_view typed) {
    std::size_t end = typed.find_last_not_of(' ');
    std::string name(end == std::string_view::npos ? std::string_view() : typed.substr(0, end + 1));
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return name;
}

bool namesDirectory(const std::string& name) {
    std::error_code error;
    return std::filesystem::is_directory(pathForNewFile(name), error);
}

// The rules both prompts share once the name is formed.
int acceptName(const std::string& trimmed, const std::string& formed, std::string& name) {
    if (trimmed.empty() || trimmed.back() == '/' || namesDirectory(formed)) {
        return FilesError::badFileName;
    }
    name = formed;
    return 0;
}

bool isRegularFile(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

int formNewTableName(std::string_view typed, std::string& name) {
    std::string trimmed = trimmedUpper(typed);
    return acceptName(trimmed, withTableExtension(trimmed), name);
}

int formTextFileName(std::string_view typed, std::string& name) {
    std::string trimmed = trimmedUpper(typed);
    return acceptName(trimmed, trimmed, name);
}

bool isSameFile(const std::string& name, const TableFile& table) {
    if (!table.isOpen() || !table.file.isOpen()) {
        return false;
    }
    struct stat named {};
    struct stat open {};
    if (::stat(pathForNewFile(name).c_str(), &named) != 0 || ::fstat(table.file.get(), &open) != 0) {
        return false;
    }
    return named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

std::string directoryForNewFile(const std::string& name) {
    std::string path = pathForNewFile(name);
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

int closeNewTable(TableFile& table, const Clock& clock) {
    return closeTable(table, clock);
}

void discardNewTable(TableFile& table, const Clock& clock) {
    std::string path = table.path;
    bool regular = table.file.isOpen() && isRegularFile(table.file.get());
    closeNewTable(table, clock);
    if (regular && !path.empty()) {
        ::unlink(path.c_str());
    }
}

int createNewTable(const TableFile& source, TableFile& newTable, const std::string& newName) {
    newTable.fileName = newName;
    std::string path = pathForNewFile(newName);
    struct stat before {};
    bool existed = ::lstat(path.c_str(), &before) == 0;
    int status = createTable(source, newTable);
    if (status == TableStatus::ok) {
        return 0;
    }
    // createTable may have made the file before it failed; a file that was
    // not there before the command goes again.
    struct stat after {};
    if (!existed && ::lstat(path.c_str(), &after) == 0 && S_ISREG(after.st_mode) && after.st_size == 0) {
        ::unlink(path.c_str());
    }
    return status == TableStatus::noMemory ? FilesError::noMemory : FilesError::cannotCreate;
}

int copyTableStructure(const TableFile& source, const std::string& newName, const Clock& clock) {
    TableFile created;
    int code = createNewTable(source, created, newName);
    if (code != 0) {
        return code;
    }
    std::string path = created.path;
    bool regular = isRegularFile(created.file.get());
    if (closeNewTable(created, clock) != TableStatus::ok) {
        if (regular) {
            ::unlink(path.c_str());
        }
        return FilesError::writeFailed;
    }
    return 0;
}
