// Temporary folders and whole-file helpers for tests that work on real files.
#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

// Ties a uniquely named folder to an object's life and moves whole files in and out as bytes. If
// the folder cannot be made, the path stays empty and the destructor removes nothing.
TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "plash-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs a writable, zero-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
}

TempFolder::~TempFolder() {
    if (path_.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
