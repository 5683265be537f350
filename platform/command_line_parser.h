// A program's command line read with Qt's parser before the windowing layer starts, so that
// --help and mistakes need no display: the program's own options apart from the layer's (Qt's
// -platform, -display ...), which are passed over here and taken by InitPlatform later.
#pragma once

#include <span>
#include <string>
#include <vector>

// One option of the program: "-h" / "--help", or "--record FILE" with a value.
struct ProgramOption {
    const char* shortName;  // "h"; nullptr for none
    const char* longName;   // "help"
    bool takesValue;        // "--name VALUE" or "--name=VALUE"
};

struct FoundOption {
    std::string name;   // the option's long name
    std::string value;  // its value, for an option that takes one
};

struct ParsedArguments {
    std::vector<FoundOption> options;     // the program's own, in the order given
    std::vector<std::string> positional;  // the other arguments, in order, byte for byte
    std::string mistake;                  // "unknown option '-x'"; empty when there is none
};

// The arguments after the program's name. "--" ends the options; "-" is an argument. A
// single dash also starts a long name, as Qt's own options are written ("-platform xcb").
ParsedArguments ParseArguments(std::span<const std::string> arguments,
                               std::span<const ProgramOption> options);
