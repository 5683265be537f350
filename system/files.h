// Files and folders: the running program's path, existence tests, folders, listing.
// Names are UTF-8; "\" and "/" both separate folders.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The longest path the file system takes, in bytes, its terminator not counted.
inline constexpr std::size_t kMaxPathBytes = 4095;

// Full path of the running program file.
std::string ProgramPath();
// The folder that holds the running program file, without a trailing separator.
std::string ProgramFolder();
// The path with every "\" turned into the platform's separator.
std::string NativePath(const std::string& path);

enum class EntryKind { Missing, File, Folder };
EntryKind FindEntry(const std::string& path);
// Creates the folder and any missing folders above it; true when it exists afterwards.
bool CreateFolderPath(const std::string& folder);

// The settings file beside a program: its folder, its file name without the extension, then
// ".ini". Programs here carry no extension, so only ".exe" counts as one: "/opt/viewer.test"
// and "/opt/viewer.test.exe" give "/opt/viewer.test.ini", "/opt/plashwell" "/opt/plashwell.ini".
std::string IniPathFor(const std::string& programPath);
// IniPathFor(ProgramPath()).
std::string ProgramIniPath();
