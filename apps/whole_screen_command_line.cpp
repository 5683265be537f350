// Reading the screensaver's, the wallpaper's and the folder step's options.
#include "apps/whole_screen_command_line.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

constexpr ProgramOption kOptions[] = {
    {nullptr, "root", false},     {nullptr, "window-id", true}, {nullptr, "wallpaper", false},
    {nullptr, "stop", false},     {nullptr, "picture", true},   {nullptr, "no-rain", false},
    {nullptr, "rain-rate", true}, {nullptr, "stir", false},     {nullptr, "grab-desktop", false},
    {nullptr, "folder", true},    {nullptr, "every", true},     {nullptr, "shuffle", false},
};

constexpr double kMostRainRate = 1000;

bool IsFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

std::string Absolute(const std::string& name) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    return error ? name : absolute.lexically_normal().string();
}

template <typename Number>
bool ParseWhole(const std::string& text, Number& value, int base = 10) {
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value, base);
    return error == std::errc() && ptr == end && !text.empty();
}

std::optional<WholeScreenRequest> Mistake(WholeScreenMistake& mistake, std::string problem,
                                          int status = 2) {
    mistake = {std::move(problem), status};
    return std::nullopt;
}

}  // namespace

std::span<const ProgramOption> WholeScreenOptions() {
    return kOptions;
}

std::vector<TextRow> WholeScreenUsageRows() {
    return {
        {"    --root",
         "draw on the screensaver's window ($XSCREENSAVER_WINDOW), else on the root window, as "
         "an XScreenSaver hack; the settings file is read, never written (X11)"},
        {"    --window-id ID", "draw on the window ID, decimal or 0x hexadecimal (X11)"},
        {"    --wallpaper",
         "show the water as the desktop's background, stirred by the pointer; PICTURE may be a "
         "folder to step through (X11)"},
        {"    --stop", "with --wallpaper: end the wallpaper this display shows"},
        {"    --picture FILE", "the picture to show (the settings' FileName otherwise)"},
        {"    --no-rain", "no rain on the screensaver or the wallpaper"},
        {"    --rain-rate N", "drops a second (one every third tick otherwise)"},
        {"    --stir", "splashes that wander over the picture by themselves"},
        {"    --grab-desktop", "the picture is the screen as it was at the start (X11)"},
        {"    --folder DIR", "step through the pictures of DIR by themselves"},
        {"    --every S", "seconds between two pictures of the folder (60)"},
        {"    --shuffle",
         "the folder's pictures in a random order, none again before every one was shown"},
    };
}

std::optional<std::uint64_t> ParseWindowId(const std::string& text) {
    std::uint64_t id = 0;
    const bool hex = text.starts_with("0x") || text.starts_with("0X");
    if (!ParseWhole(hex ? text.substr(2) : text, id, hex ? 16 : 10) || id == 0) return std::nullopt;
    return id;
}

std::optional<WholeScreenRequest> ReadWholeScreenRequest(const StartRequest& start,
                                                         const char* screensaverWindow,
                                                         WholeScreenMistake& mistake) {
    WholeScreenRequest request;
    int places = 0;
    bool screenOnly = false;  // an option that means nothing in the viewer's window
    std::string screenOption;
    bool everyGiven = false;
    for (const FoundOption& option : start.options) {
        const std::string name = "--" + option.name;
        if (option.name == "root" || option.name == "window-id" || option.name == "wallpaper") {
            if (++places > 1) {
                return Mistake(mistake, places == 2 && request.place == PlaceKind::Wallpaper &&
                                                option.name == "wallpaper"
                                            ? "option '--wallpaper' given twice"
                                            : "--root, --window-id and --wallpaper exclude each "
                                              "other; give one");
            }
            if (option.name == "wallpaper") {
                request.place = PlaceKind::Wallpaper;
            } else {
                request.place = PlaceKind::Screensaver;
            }
            if (option.name == "window-id") {
                const std::optional<std::uint64_t> id = ParseWindowId(option.value);
                if (!id) {
                    return Mistake(mistake, "'" + option.value +
                                                "' is no window id for --window-id (decimal or "
                                                "0x hexadecimal)");
                }
                request.water.windowId = *id;
            }
        } else if (option.name == "stop") {
            request.stop = true;
        } else if (option.name == "picture") {
            if (option.value.empty())
                return Mistake(mistake, "'' names no picture file for --picture");
            request.picture = Absolute(option.value);
        } else if (option.name == "no-rain" || option.name == "stir" ||
                   option.name == "grab-desktop" || option.name == "rain-rate") {
            screenOnly = true;
            screenOption = name;
            if (option.name == "no-rain") request.water.noRain = true;
            if (option.name == "stir") request.water.stir = true;
            if (option.name == "grab-desktop") request.water.grabDesktop = true;
            if (option.name == "rain-rate") {
                double rate = 0;
                const char* end = option.value.data() + option.value.size();
                const auto [ptr, error] = std::from_chars(option.value.data(), end, rate);
                if (error != std::errc() || ptr != end || !std::isfinite(rate) || rate <= 0 ||
                    rate > kMostRainRate) {
                    return Mistake(mistake, "'" + option.value +
                                                "' is no rate for --rain-rate (drops a second, "
                                                "above 0 up to 1000)");
                }
                request.water.rainRate = rate;
            }
        } else if (option.name == "folder") {
            if (option.value.empty()) return Mistake(mistake, "'' names no folder for --folder");
            request.steps.folder = Absolute(option.value);
        } else if (option.name == "every") {
            int seconds = 0;
            if (!ParseWhole(option.value, seconds) || seconds < 1 || seconds > kMostStepSeconds) {
                return Mistake(mistake, "'" + option.value +
                                            "' is no time for --every (whole seconds, 1 to " +
                                            std::to_string(kMostStepSeconds) + ")");
            }
            request.steps.everySeconds = seconds;
            everyGiven = true;
        } else if (option.name == "shuffle") {
            request.steps.shuffle = true;
        }
    }
    // The one picture named: a folder, for the wallpaper, is stepped through.
    if (!start.picture.empty()) {
        if (!request.picture.empty())
            return Mistake(mistake, "a picture with --picture and another: give one");
        if (request.place == PlaceKind::Wallpaper && IsFolder(start.picture) &&
            request.steps.folder.empty()) {
            request.steps.folder = start.picture;
        } else {
            request.picture = start.picture;
        }
    }
    if (request.stop && request.place != PlaceKind::Wallpaper)
        return Mistake(mistake, "--stop is for --wallpaper: plashwell --wallpaper --stop");
    if (screenOnly && request.place == PlaceKind::Window)
        return Mistake(mistake, screenOption + " is for --root, --window-id or --wallpaper");
    if ((everyGiven || request.steps.shuffle) && request.steps.folder.empty())
        return Mistake(mistake,
                       std::string(everyGiven ? "--every" : "--shuffle") + " needs --folder DIR");
    if (request.water.noRain && request.water.rainRate > 0)
        return Mistake(mistake, "--no-rain and --rain-rate exclude each other; give one");
    if (request.water.grabDesktop && (!request.picture.empty() || !request.steps.folder.empty()))
        return Mistake(mistake, "--grab-desktop takes no picture or folder");
    if (!request.steps.folder.empty() && !IsFolder(request.steps.folder))
        return Mistake(mistake, "no folder " + request.steps.folder, 1);
    // XScreenSaver names its window so; --window-id says which window when given.
    if (request.place == PlaceKind::Screensaver && request.water.windowId == 0 &&
        screensaverWindow != nullptr && *screensaverWindow != '\0') {
        const std::optional<std::uint64_t> id = ParseWindowId(screensaverWindow);
        if (!id) {
            return Mistake(
                mistake,
                "XSCREENSAVER_WINDOW='" + std::string(screensaverWindow) + "' is no window id", 1);
        }
        request.water.windowId = *id;
    }
    return request;
}
