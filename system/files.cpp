// Files and folders over the standard library: the program's own path, existence tests and
// folder creation, with "\" accepted as a separator everywhere.
#include "system/files.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path ToPath(const std::string& utf8) {
    // Linux names are bytes; taking them as they are keeps any name the file system allows.
    return fs::path(NativePath(utf8));
}

}  // namespace

std::string ProgramPath() {
    std::error_code error;
    std::string exe = fs::read_symlink("/proc/self/exe", error).string();
    if (error) return {};
    // A program file replaced or removed while it runs (an upgrade, a rebuild) reads as
    // "<path> (deleted)"; its settings and pictures still belong beside the path it started
    // from, not in a file of that name.
    static constexpr std::string_view kDeleted = " (deleted)";
    if (exe.ends_with(kDeleted) && !fs::exists(fs::symlink_status(exe, error)))
        exe.erase(exe.size() - kDeleted.size());
    return exe;
}

std::string ProgramFolder() {
    return fs::path(ProgramPath()).parent_path().string();
}

std::string NativePath(const std::string& path) {
    std::string result = path;
    for (char& c : result) {
        if (c == '\\') c = '/';
    }
    return result;
}

EntryKind FindEntry(const std::string& path) {
    if (path.empty()) return EntryKind::Missing;
    std::error_code error;
    fs::file_status status = fs::status(ToPath(path), error);
    if (error) return EntryKind::Missing;
    if (fs::is_directory(status)) return EntryKind::Folder;
    if (fs::exists(status)) return EntryKind::File;
    return EntryKind::Missing;
}

bool CreateFolderPath(const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code error;
    fs::create_directories(ToPath(folder), error);
    return FindEntry(folder) == EntryKind::Folder;
}

std::string IniPathFor(const std::string& programPath) {
    std::string native = NativePath(programPath);
    std::size_t slash = native.find_last_of('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t nameEnd = native.size();
    // A dot inside a Linux program's name is part of the name, not an extension.
    static constexpr char kExe[] = ".exe";
    if (nameEnd - nameStart > 4) {
        bool exe = true;
        for (std::size_t i = 0; i < 4; ++i) {
            char c = native[nameEnd - 4 + i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            exe = exe && c == kExe[i];
        }
        if (exe) nameEnd -= 4;
    }
    return native.substr(0, nameEnd) + ".ini";
}

std::string ProgramIniPath() {
    return IniPathFor(ProgramPath());
}
