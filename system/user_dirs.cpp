// Reading user-dirs.dirs: shell-style lines KEY="value", "$HOME" expanded at the start only.
#include "system/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

struct DirNames {
    const char* key;
    const char* fallback;  // below the home folder
};

DirNames NamesOf(UserDir dir) {
    switch (dir) {
        case UserDir::Videos:
            return {"XDG_VIDEOS_DIR", "Videos"};
        case UserDir::Pictures:
            return {"XDG_PICTURES_DIR", "Pictures"};
    }
    return {"XDG_VIDEOS_DIR", "Videos"};
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string Expanded(std::string value, const std::string& home) {
    if (value.starts_with("$HOME")) value = home + value.substr(5);
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    return value;
}

bool Usable(const std::string& folder, const std::string& home) {
    return !folder.empty() && folder.front() == '/' && folder != home;
}

// The quoted value of the key's last line; empty when none.
std::string FromUserDirs(const char* key, const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    std::string found;
    const std::string start = std::string(key) + "=\"";
    while (std::getline(lines, line)) {
        if (!line.starts_with(start)) continue;
        const std::size_t end = line.find('"', start.size());
        if (end != std::string::npos) found = line.substr(start.size(), end - start.size());
    }
    return found;
}

}  // namespace

std::string UserDirFrom(UserDir dir, const std::string& home, const std::string& environmentValue,
                        const std::string& userDirsText) {
    const DirNames names = NamesOf(dir);
    for (const std::string& candidate : {environmentValue, FromUserDirs(names.key, userDirsText)}) {
        const std::string folder = Expanded(candidate, home);
        if (Usable(folder, home)) return folder;
    }
    return home + "/" + names.fallback;
}

std::string UserDirPath(UserDir dir) {
    std::string home = Environment("HOME");
    if (home.empty()) {
        if (const passwd* account = getpwuid(getuid()); account != nullptr && account->pw_dir)
            home = account->pw_dir;
    }
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty() || config.front() != '/') config = home + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    std::ostringstream text;
    text << file.rdbuf();
    return UserDirFrom(dir, home, Environment(NamesOf(dir).key), text.str());
}
