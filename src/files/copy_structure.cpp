#include "files/copy_structure.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>

#include "table/table_name.h"

namespace {

bool namesDirectory(const std::string& name) {
    std::error_code error;
    return std::filesystem::is_directory(pathForNewFile(name), error);
}

// The rules both prompts share once the name is formed.
int acceptName(const std::string& trimmed, const std::string& formed, std::string& name) {
    if (trimmed.empty() || trimmed.back() == '/' || namesDirectory(formed)) {
        return errorNumber(Error::badFileName);
    }
    name = formed;
    return 0;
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

std::string directoryForNewFile(const std::string& name) { return folderOf(pathForNewFile(name)); }

int createNewTable(const TableFile& source, TableFile& newTable, const std::string& newName) {
    newTable.fileName = newName;
    const int status = createTable(source, newTable);
    if (status == TableStatus::ok) {
        return 0;
    }
    return status == TableStatus::noMemory ? errorNumber(Error::noMemory) : errorNumber(Error::fileOpen);
}

int copyTableStructure(const TableFile& source, const std::string& newName, const Clock& clock,
                       NewTablePlacement placement) {
    TableFile created;
    const int code = createNewTable(source, created, newName);
    if (code != 0) {
        return code;
    }
    return commitNewTable(created, clock, placement) == TableStatus::ok ? 0 : errorNumber(Error::tableWrite);
}
