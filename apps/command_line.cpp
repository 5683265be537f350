// Reading the command line and answering the requests that need no window.
#include "apps/command_line.h"

#include "apps/record_command_line.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/application.h"
#include "platform/command_line_parser.h"
#include "system/data_places.h"

namespace {

// The programs' own options; Qt's (-platform, -display ...) are the windowing layer's.
constexpr ProgramOption kOptions[] = {
    {"h", "help", false},
    {nullptr, "version", false},
};

// The picture as the file dialog would name it: a full path, whatever folder the program
// was started from.
std::string AbsolutePicture(const std::string& name) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    return error ? name : absolute.lexically_normal().string();
}

StartRequest Mistake(std::string problem) {
    return {StartAction::Usage, {}, std::move(problem), {}};
}

// The first of --help and --version given, or Run.
StartAction TextAction(const ParsedArguments& parsed) {
    for (const FoundOption& option : parsed.options) {
        if (option.name == "help") return StartAction::Help;
        if (option.name == "version") return StartAction::Version;
    }
    return StartAction::Run;
}

StartRequest PictureRequest(const std::vector<std::string>& positional, const ProgramAbout& about) {
    StartRequest request;
    for (const std::string& argument : positional) {
        if (about.picture == nullptr) return Mistake("unexpected argument '" + argument + "'");
        if (!request.picture.empty()) {
            return Mistake("unexpected argument '" + argument + "': one picture at most");
        }
        if (argument.empty() || argument == "-") {
            return Mistake("'" + argument + "' names no picture file");
        }
        request.picture = AbsolutePicture(argument);
    }
    return request;
}

std::vector<std::string> ArgumentsOf(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return arguments;
}

}  // namespace

StartRequest ReadCommandLine(std::span<const std::string> arguments, const ProgramAbout& about) {
    std::vector<ProgramOption> options(std::begin(kOptions), std::end(kOptions));
    options.insert(options.end(), about.moreOptions.begin(), about.moreOptions.end());
    const ParsedArguments parsed = ParseArguments(arguments, options);
    // --help and --version answer whatever else the line holds.
    if (const StartAction text = TextAction(parsed); text != StartAction::Run)
        return {text, {}, {}, {}};
    if (!parsed.mistake.empty()) return Mistake(parsed.mistake);
    StartRequest request = PictureRequest(parsed.positional, about);
    for (const FoundOption& option : parsed.options) request.options.push_back(option);
    return request;
}

StartAction TextRequest(std::span<const std::string> arguments) {
    return TextAction(ParseArguments(arguments, kOptions));
}

// Ours, not QCommandLineParser's helpText(): that lays options out in its own words and
// names no picture or settings file.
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
        "      --version  show the version and exit\n";
    if (takesPicture) text += RecordUsageText();
    if (about.moreUsage != nullptr) text += about.moreUsage();
    text +=
        "\n"
        "Qt's own options work as in every Qt program, for example -platform NAME or\n"
        "-display DISPLAY.\n";
    if (about.keyList != nullptr) {
        text += '\n';
        text += about.keyList();
    }
    if (!settingsFile.empty()) text += "\nSettings are kept in " + settingsFile + "\n";
    return text;
}

std::string VersionText(const ProgramAbout& about) {
    return std::string(about.name) + " " + about.version + "\n";
}

std::optional<int> StartProgram(int& argc, char** argv, const ProgramAbout& about,
                                StartRequest& request) {
    // Read before the windowing layer starts, so help, the version and mistakes need no
    // display; the layer takes Qt's own options out of argv when it starts.
    request = ReadCommandLine(ArgumentsOf(argc, argv), about);
    if (request.action == StartAction::Run) {
        InitPlatform(argc, argv);
        SetProgramIdentity(about.name, about.version);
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
