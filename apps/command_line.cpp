// Reading the command line and answering the requests that need no window.
#include "apps/command_line.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/application.h"
#include "system/data_places.h"

namespace {

bool IsHelp(const std::string& argument) {
    return argument == "--help" || argument == "-h";
}

bool IsVersion(const std::string& argument) {
    return argument == "--version";
}

// The picture as the file dialog would name it: a full path, whatever folder the program
// was started from.
std::string AbsolutePicture(const std::string& name) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    return error ? name : absolute.lexically_normal().string();
}

StartRequest Mistake(std::string problem) {
    return {StartAction::Usage, {}, std::move(problem)};
}

std::vector<std::string> ArgumentsOf(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return arguments;
}

}  // namespace

StartRequest ReadCommandLine(std::span<const std::string> arguments, const ProgramAbout& about) {
    StartRequest request;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (!optionsEnded && IsHelp(argument)) return {StartAction::Help, {}, {}};
        if (!optionsEnded && IsVersion(argument)) return {StartAction::Version, {}, {}};
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            return Mistake("unknown option '" + argument + "'");
        } else if (about.picture == nullptr) {
            return Mistake("unexpected argument '" + argument + "'");
        } else if (!request.picture.empty()) {
            return Mistake("unexpected argument '" + argument + "': one picture at most");
        } else if (argument.empty() || argument == "-") {
            return Mistake("'" + argument + "' names no picture file");
        } else {
            request.picture = AbsolutePicture(argument);
        }
    }
    return request;
}

StartAction TextRequest(std::span<const std::string> arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") break;
        if (IsHelp(argument)) return StartAction::Help;
        if (IsVersion(argument)) return StartAction::Version;
    }
    return StartAction::Run;
}

std::string UsageText(const ProgramAbout& about, const std::string& settingsFile) {
    const std::string name = about.name;
    const bool takesPicture = about.picture != nullptr;
    std::string text = "Usage: " + name + " [OPTION]..." + (takesPicture ? " [PICTURE]" : "") +
                       "\n" + about.summary + "\n\n";
    if (takesPicture) {
        text += "  PICTURE        " + std::string(about.picture) +
                " to show in place of the last one\n";
    }
    text +=
        "  -h, --help     show this help and exit\n"
        "      --version  show the version and exit\n"
        "\n"
        "Qt's own options work as in every Qt program, for example -platform NAME or\n"
        "-display DISPLAY.\n";
    if (!settingsFile.empty()) text += "\nSettings are kept in " + settingsFile + "\n";
    return text;
}

std::string VersionText(const ProgramAbout& about) {
    return std::string(about.name) + " " + about.version + "\n";
}

std::optional<int> StartProgram(int& argc, char** argv, const ProgramAbout& about,
                                StartRequest& request) {
    // Help and version first: they must answer on a machine without a display.
    if (const StartAction text = TextRequest(ArgumentsOf(argc, argv)); text != StartAction::Run) {
        request = {text, {}, {}};
    } else {
        InitPlatform(argc, argv);
        SetProgramIdentity(about.name, about.version);
        request = ReadCommandLine(ArgumentsOf(argc, argv), about);
    }
    const std::string settings = about.picture != nullptr ? ProgramDataPlaces().settingsFile : "";
    switch (request.action) {
        case StartAction::Run:
            return std::nullopt;
        case StartAction::Help:
            std::fputs(UsageText(about, settings).c_str(), stdout);
            return 0;
        case StartAction::Version:
            std::fputs(VersionText(about).c_str(), stdout);
            return 0;
        case StartAction::Usage:
            std::fprintf(stderr, "%s: %s\n%s", about.name, request.problem.c_str(),
                         UsageText(about, settings).c_str());
            return 2;
    }
    return 2;
}
