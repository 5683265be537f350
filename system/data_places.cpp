// The portable and the installed layout: one decision, taken from where the program lies.
#include "system/data_places.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "system/files.h"

namespace fs = std::filesystem;

namespace {

// Settles where settings, images, help and shipped files lie, from the program's path and one look
// at the disk. ProgramDataPlaces gathers the real path and environment and hands them to
// FindDataPlaces, which reads no environment itself. ShippedFileName then works from the result,
// while FileAddress stands apart and only converts text.
constexpr const char* kAppFolder = "plashwell";

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The XDG rule: only an absolute path counts.
std::string AbsoluteOr(const std::string& value, const std::string& fallback) {
    return !value.empty() && value.front() == '/' ? value : fallback;
}

std::string HomeFolder() {
    std::string home = Environment("HOME");
    // Environment gives the same empty text for an unset and an empty HOME, so both go on to the
    // account entry.
    if (!home.empty()) return home;
    // Started without HOME (a service, a bare sudo): the account's own home.
    if (const passwd* account = getpwuid(getuid()); account != nullptr && account->pw_dir)
        return account->pw_dir;
    return "/";
}

}  // namespace

DataPlaces FindDataPlaces(const std::string& programPath, const UserFolders& user) {
    DataPlaces places;
    const fs::path program(NativePath(programPath));
    const fs::path folder = program.parent_path();
    const fs::path shared = folder.parent_path() / "share" / kAppFolder;
    places.installed =
        folder.filename() == "bin" && FindEntry(shared.string()) == EntryKind::Folder;
    if (!places.installed) {
        places.settingsFile = IniPathFor(program.string());
        places.imagesFolder = (folder / "images").string();
        places.helpPage = (folder / "help" / "index.html").string();
        places.dialogFolder = folder.string();
        places.bundleFolder = folder.string();
        return places;
    }
    const std::string config = AbsoluteOr(user.configHome, user.home + "/.config");
    const std::string data = AbsoluteOr(user.dataHome, user.home + "/.local/share");
    const std::string iniName = fs::path(IniPathFor(program.string())).filename().string();
    places.settingsFile = config + "/" + kAppFolder + "/" + iniName;
    places.imagesFolder = data + "/" + kAppFolder + "/images";
    places.sharedFolder = shared.lexically_normal().string();
    places.helpPage = places.sharedFolder + "/help/index.html";
    places.bundleFolder = places.sharedFolder;
    places.dialogFolder = places.imagesFolder;
    return places;
}

const DataPlaces& ProgramDataPlaces() {
    // Set up on the first call; changes to the environment after that have no effect.
    static const DataPlaces places = [] {
        const std::string program = ProgramPath();
        // Without a program path every place stays empty and installed stays false, so
        // ShippedFileName hands names back unchanged.
        if (program.empty()) return DataPlaces{};
        return FindDataPlaces(
            program, {HomeFolder(), Environment("XDG_CONFIG_HOME"), Environment("XDG_DATA_HOME")});
    }();
    return places;
}

std::string ShippedFileName(const DataPlaces& places, const std::string& name) {
    if (!places.installed) return name;
    return places.sharedFolder + "/" + NativePath(name);
}

std::string BundledFileName(const DataPlaces& places, const std::string& name) {
    return places.bundleFolder + "/" + NativePath(name);
}

std::string FileAddress(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (const char c : path) {
        // Where char is signed, a byte such as 0xC3 would be negative and index outside kHex; as
        // unsigned it gives 12 and 3, so "%C3".
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') ||
                           std::string_view("/-._~").find(c) != std::string_view::npos;
        if (plain) {
            address += c;
        } else {
            address += '%';
            address += kHex[byte >> 4];
            address += kHex[byte & 15];
        }
    }
    return address;
}
