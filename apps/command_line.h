// The programs' command line: --help and --version, an optional picture, and one line for
// anything else. It is read before the windowing layer starts; Qt's own options
// (-platform, -display ...) are passed over, and the layer takes them when it starts.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/command_line_parser.h"
#include "system/text_columns.h"

// What a program says about itself.
struct ProgramAbout {
    const char* name;     // "plashwell"
    const char* version;  // "2.0"
    const char* summary;  // one line under the usage
    const char* picture;  // what PICTURE may be, "a BMP file"; null when none is taken
    std::string (*keyList)() = nullptr;  // the keys --help lists after the options; none when null
    // The program's options beyond help and version, found for the program to read, and the
    // lines --help gives them.
    std::span<const ProgramOption> moreOptions = {};
    std::vector<TextRow> (*moreUsage)() = nullptr;
};

enum class StartAction { Run, Help, Version, Usage };

struct StartRequest {
    StartAction action = StartAction::Run;
    std::string picture;  // absolute, against the current directory; empty when none was named
    std::string problem;  // what was wrong, for Usage
    std::vector<FoundOption> options;  // of moreOptions, in the order given
};

// The arguments after the program's name, in order. The first of --help and --version
// decides, whatever else is there; then the first mistake; "--" ends the options.
StartRequest ReadCommandLine(std::span<const std::string> arguments, const ProgramAbout& about);
// Help or Version when the arguments ask for one (the first asked wins), else Run; Qt's
// options among them are passed over.
StartAction TextRequest(std::span<const std::string> arguments);

// The whole help, within 80 columns.
std::string UsageText(const ProgramAbout& about, const std::string& settingsFile);
// A usage mistake as the convention has it: "plashwell: unknown option '--bogus'" and
// "Try 'plashwell --help'." on the next line.
std::string TryHelpText(const ProgramAbout& about, const std::string& problem);
std::string VersionText(const ProgramAbout& about);

// Answers --help, --version and mistakes (printing to standard output, or the mistake and
// where to look to standard error) without a display, and otherwise starts the windowing layer,
// which takes out Qt's options. Returns the exit code when the program is done, or nothing and the
// request to run.
std::optional<int> StartProgram(int& argc, char** argv, const ProgramAbout& about,
                                StartRequest& request);
