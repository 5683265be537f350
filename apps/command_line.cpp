// Reading the command line and answering the requests that need no window.
#include "apps/command_line.h"

#include "apps/record_command_line.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/application.h"
#include "platform/command_line_parser.h"
#include "system/data_places.h"
#include "system/text_columns.h"

namespace {

// The programs' own options; Qt's (-platform, -display ...) are the windowing layer's.
constexpr ProgramOption kOptions[] = {
    {"h", "help", false},
    {nullptr, "version", false},
};
// What --help says of them, one row each (long options lined up after "-h, ").
constexpr struct {
    const char* term;
    const char* text;
} kOptionHelp[] = {
    {"-h, --help", "show this help and exit"},
    {"    --version", "show the version and exit"},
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
                       "\n" + WrapText(about.summary) + "\n";
    std::vector<TextRow> options;
    if (takesPicture)
        options.push_back(
            {"PICTURE", std::string(about.picture) + " to show in place of the last one"});
    for (const auto& row : kOptionHelp) options.push_back({row.term, row.text});
    if (takesPicture) {
        const std::vector<TextRow> recording = RecordUsageRows();
        options.insert(options.end(), recording.begin(), recording.end());
    }
    if (about.moreUsage != nullptr) {
        const std::vector<TextRow> more = about.moreUsage();
        options.insert(options.end(), more.begin(), more.end());
    }
    text += TextColumns(options);
    text += '\n';
    text += WrapText(
        "Qt's own options work as in every Qt program, for example -platform NAME or -display "
        "DISPLAY.");
    if (about.keyList != nullptr) {
        text += '\n';
        text += about.keyList();
    }
    if (!settingsFile.empty()) {
        text += '\n';
        text += WrapText("Settings are kept in " + settingsFile);
    }
    return text;
}

std::string TryHelpText(const ProgramAbout& about, const std::string& problem) {
    return std::string(about.name) + ": " + problem + "\nTry '" + about.name + " --help'.\n";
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
            std::fputs(TryHelpText(about, request.problem).c_str(), stderr);
            return 2;
    }
    return 2;
}
