// Reading the recording options and their values.
#include "apps/record_command_line.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "media/clip_formats.h"

namespace {

// Reads the recording's arguments once, left to right, into a RecordRequest, and gives up at the
// first mistake with its text in problem. A value attached with = is split off first; the option's
// branch then takes that value or the next argument and hands it to one of the small parsers.
// These accept a text only when all of it is used, so 12a is refused rather than read as 12.
// Limits that depend on the clip's format or the display are left to the recording itself.
template <typename Number>
bool ParseWhole(const std::string& text, Number& value) {
    const char* end = text.data() + text.size();
    // from_chars skips no blanks and takes no plus sign, and a number too large for the type is an
    // error, so 4294967296 is no 32-bit seed.
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end && !text.empty();
}

bool ParseSeconds(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    // from_chars also reads inf and nan, which isfinite refuses. Zero is refused too, while the
    // upper limit itself is allowed.
    return error == std::errc() && ptr == end && std::isfinite(value) && value > 0 &&
           value <= kMaxClipSeconds;
}

// "W x H" as WxH (either case of x).
bool ParseSize(const std::string& text, int& w, int& h) {
    const std::size_t x = text.find_first_of("xX");
    // Split at the first x, so 640x480x2 fails on 480x2. No range is tested here: -5x10 passes and
    // is refused later by SizeProblem.
    return x != std::string::npos && ParseWhole(text.substr(0, x), w) &&
           ParseWhole(text.substr(x + 1), h);
}

bool ParseDrop(const std::string& text, std::pair<int, int>& drop) {
    const std::size_t comma = text.find(',');
    return comma != std::string::npos && ParseWhole(text.substr(0, comma), drop.first) &&
           ParseWhole(text.substr(comma + 1), drop.second);
}

std::string Absolute(const std::string& name) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    // Normalised by text alone, without resolving links: ../b/p.bmp from /home/a becomes
    // /home/b/p.bmp. On an error the name stays as given.
    return error ? name : absolute.lexically_normal().string();
}

}  // namespace

bool AsksForRecording(std::span<const std::string> arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") return false;
        // The = is part of the prefix, so a longer option name that merely begins with --record
        // doesn't match.
        if (argument == "--record" || argument.starts_with("--record=")) return true;
    }
    return false;
}

std::optional<RecordRequest> ReadRecordCommandLine(std::span<const std::string> arguments,
                                                   bool takesPicture, std::string& problem) {
    RecordRequest request;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::optional<std::string> attached;
        // Only options are split, so a picture called a=b.bmp stays whole. The first = counts:
        // --record=a=b.gif gives a=b.gif.
        if (!optionsEnded && option.starts_with("--")) {
            if (const std::size_t equals = option.find('='); equals != std::string::npos) {
                attached = option.substr(equals + 1);
                option.resize(equals);
            }
        }
        // The option's value: after "=" or the next argument.
        auto value = [&](std::string& text) {
            // An attached value wins even when empty, so --record= yields an empty name instead of
            // taking the next argument.
            if (attached) {
                text = *attached;
                return true;
            }
            if (i + 1 >= arguments.size()) {
                problem = "option '" + option + "' needs a value";
                return false;
            }
            // Moving i on keeps the loop from reading the value again as an argument. A leading
            // dash doesn't matter, so --drop -5,3 works.
            text = arguments[++i];
            return true;
        };
        // Returns nullopt so that a branch can set the problem and leave in one statement.
        auto bad = [&](const std::string& text, const std::string& what) {
            problem = "'" + text + "' is no " + what + " for " + option;
            return std::nullopt;
        };
        std::string text;
        // An empty argument and a lone dash come in here as well, to be told that they name no
        // picture. After -- even a name starting with a dash is a picture.
        if (optionsEnded || option.empty() || option.front() != '-' || option == "-") {
            if (!takesPicture) {
                problem = "unexpected argument '" + option + "'";
                return std::nullopt;
            }
            if (!request.picture.empty()) {
                problem = "unexpected argument '" + option + "': one picture at most";
                return std::nullopt;
            }
            if (option.empty() || option == "-") {
                problem = "'" + option + "' names no picture file";
                return std::nullopt;
            }
            request.picture = Absolute(option);
        } else if (option == "--") {
            optionsEnded = true;
        } else if (option == "--rain" || option == "--gray" || option == "--force") {
            // Refused so that --rain=no isn't taken for --rain.
            if (attached) {
                problem = "option '" + option + "' takes no value";
                return std::nullopt;
            }
            (option == "--rain"   ? request.rain
             : option == "--gray" ? request.gray
                                  : request.force) = true;
        } else if (option == "--record") {
            if (!value(text)) return std::nullopt;
            if (text.empty()) return bad(text, "file name");
            request.out = text;
        } else if (option == "--seconds") {
            if (!value(text)) return std::nullopt;
            if (!ParseSeconds(text, request.seconds)) return bad(text, "length in seconds");
        } else if (option == "--fps") {
            if (!value(text)) return std::nullopt;
            int fps = 0;
            if (!ParseWhole(text, fps) || fps < 1 || fps > kMaxClipFps)
                return bad(text, "frame rate (1 to " + std::to_string(kMaxClipFps) + ")");
            request.fps = fps;
        } else if (option == "--size") {
            if (!value(text)) return std::nullopt;
            if (!ParseSize(text, request.width, request.height)) return bad(text, "size WxH");
        } else if (option == "--drop") {
            if (!value(text)) return std::nullopt;
            std::pair<int, int> drop;
            if (!ParseDrop(text, drop)) return bad(text, "position X,Y");
            // Drops add up, whereas a repeated option with a single value keeps the last one.
            request.drops.push_back(drop);
        } else if (option == "--seed") {
            if (!value(text)) return std::nullopt;
            std::uint32_t seed = 0;
            if (!ParseWhole(text, seed)) return bad(text, "seed (0 to 4294967295)");
            request.seed = seed;
        } else if (option == "--decay" || option == "--riprad" || option == "--disturb" ||
                   option == "--refract") {
            if (!value(text)) return std::nullopt;
            std::int32_t number = 0;
            if (!ParseWhole(text, number)) return bad(text, "whole number");
            (option == "--decay"     ? request.decay
             : option == "--riprad"  ? request.ripRad
             : option == "--disturb" ? request.disturb
                                     : request.refract) = number;
        } else {
            // Options with a single dash end here too, so -platform is a mistake when recording.
            problem = "unknown option '" + option + "'";
            return std::nullopt;
        }
    }
    // An empty name was refused above, so this means no --record was read.
    if (request.out.empty()) {
        problem = "--record needs the clip's file name";
        return std::nullopt;
    }
    return request;
}

std::vector<TextRow> RecordUsageRows() {
    return {
        {"    --record OUT",
         "write a clip of the water to OUT instead of showing it; no display is needed. OUT's "
         "extension picks the kind: " +
             FormatList() + " (.png: numbered frames, OUT holding %d, like f-%04d.png)"},
        {"    --seconds S", "the clip's length (10)"},
        {"    --fps N", "frames a second (one a tick of the stored Interval)"},
        {"    --size WxH",
         "the frame (the display the viewer would show); the picture is fitted into it, black "
         "around"},
        {"    --rain", "let it rain (as the stored Rain says otherwise)"},
        {"    --drop X,Y",
         "a drop at display position X,Y at the start (repeatable; without drops or rain, one "
         "in the middle)"},
        {"    --seed N", "the same rain on every run"},
        {"    --gray", "the picture in gray"},
        {"    --decay N, --riprad N, --disturb N, --refract N",
         "the water's parameters (the stored ones otherwise)"},
        {"    --force", "replace OUT when it is a regular file (anything else is left alone)"},
    };
}
