// Settings "get" and "save": the keys of section "All" in their fixed order, numbers in the
// written form with a leading blank, the whole save one atomic write of the file.
#include "viewer/settings_file.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "system/data_places.h"
#include "system/files.h"
#include "system/profile_file.h"
#include "system/settings_number.h"

namespace {

constexpr const char* kSection = "All";
constexpr int kDefaultWidth = 500;
constexpr const char* kWidthKey = "Width";
constexpr const char* kHeightKey = "Height";
// Our own key, read only: a file keeps whatever the user wrote there.
constexpr const char* kRecordFormatKey = "RecordFormat";

struct NumberKey {
    const char* key;
    std::int32_t defaultValue;
    std::int32_t& (*field)(ViewerState&);
    bool dataMap;  // read and written only by builds with the data map
};

// The keys after "FileName", in the order they are read and written.
const NumberKey kNumberKeys[] = {
    {"LockImage", 0, [](ViewerState& s) -> std::int32_t& { return s.LockImage; }, false},
    {"BGColor", 65535, [](ViewerState& s) -> std::int32_t& { return s.BGColor; }, false},
    {"GrayScale", 0, [](ViewerState& s) -> std::int32_t& { return s.GrayScale; }, false},
    {"RipRad", kDefaultRippleParams.RipRad,
     [](ViewerState& s) -> std::int32_t& { return s.Params.RipRad; }, false},
    {"Disturb", kDefaultRippleParams.Disturb,
     [](ViewerState& s) -> std::int32_t& { return s.Params.Disturb; }, false},
    {"Decay", kDefaultRippleParams.Decay,
     [](ViewerState& s) -> std::int32_t& { return s.Params.Decay; }, false},
    {"Refract", kDefaultRippleParams.Refract,
     [](ViewerState& s) -> std::int32_t& { return s.Params.Refract; }, false},
    {"Interval", kDefaultRippleParams.Interval,
     [](ViewerState& s) -> std::int32_t& { return s.Params.Interval; }, false},
    {"Rain", 0, [](ViewerState& s) -> std::int32_t& { return s.RainOn; }, false},
    {"ShowTrackBars", 0, [](ViewerState& s) -> std::int32_t& { return s.ShowTrackBars; }, false},
    {"TBH", 210, [](ViewerState& s) -> std::int32_t& { return s.TBH; }, false},
    {"MapCell", 10, [](ViewerState& s) -> std::int32_t& { return s.MapCell; }, true},
    {"MapX", 0, [](ViewerState& s) -> std::int32_t& { return s.MapX; }, true},
    {"MapY", 0, [](ViewerState& s) -> std::int32_t& { return s.MapY; }, true},
    {"MapW", 50, [](ViewerState& s) -> std::int32_t& { return s.MapW; }, true},
    {"MapH", 50, [](ViewerState& s) -> std::int32_t& { return s.MapH; }, true},
    {"MapAsColor", 0, [](ViewerState& s) -> std::int32_t& { return s.MapAsColor; }, true},
    {"AutoFit", 1, [](ViewerState& s) -> std::int32_t& { return s.AutoFit; }, true},
    {"MapDialogX", 200, [](ViewerState& s) -> std::int32_t& { return s.MapDialogX; }, true},
    {"MapDialogY", 400, [](ViewerState& s) -> std::int32_t& { return s.MapDialogY; }, true},
    {"MapDialogW", 500, [](ViewerState& s) -> std::int32_t& { return s.MapDialogW; }, true},
    {"MapDialogH", 500, [](ViewerState& s) -> std::int32_t& { return s.MapDialogH; }, true},
};

std::int32_t ReadNumber(const std::optional<std::string>& text, std::int32_t defaultValue) {
    return text ? ParseNumber(*text) : defaultValue;
}

// A name longer than any path cut to the whole characters that fit, never inside one.
std::string LimitFileName(std::string name) {
    if (name.size() <= kMaxPathBytes) return name;
    std::size_t end = kMaxPathBytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    name.resize(end);
    return name;
}

void Get(ViewerState& state, const std::string& iniPath) {
    const ViewerBuild& build = *state.build;
    ProfileDocument file;
    file.Load(iniPath);  // a missing or unreadable file reads as empty: every default

    // Every key in one pass over the file, however long it is.
    std::vector<std::string_view> keys = {"Left", "Top", kWidthKey, kHeightKey, "FileName"};
    for (const NumberKey& key : kNumberKeys) keys.push_back(key.key);
    keys.push_back(kRecordFormatKey);
    const std::vector<std::optional<std::string>> values = file.GetAll(kSection, keys);

    // A screensaver's or the desktop's window is placed by where it is shown.
    if (state.place->keepsSettings) {
        std::int32_t left = ReadNumber(values[0], build.defaultLeft);
        std::int32_t top = ReadNumber(values[1], build.defaultTop);
        SetWindowPos(state.MainDialog, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        std::int32_t width = ReadNumber(values[2], kDefaultWidth);
        std::int32_t height = ReadNumber(values[3], build.defaultHeight);
        SetWindowPos(state.MainDialog, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    }

    // Installed, the default picture is the shipped one, found from any current directory.
    const std::string defaultFileName = ShippedFileName(ProgramDataPlaces(), build.defaultFileName);
    state.FileName = LimitFileName(values[4].value_or(defaultFileName));

    for (std::size_t i = 0; i < std::size(kNumberKeys); ++i) {
        const NumberKey& key = kNumberKeys[i];
        if (key.dataMap && !build.hasDataMap) continue;
        key.field(state) = ReadNumber(values[5 + i], key.defaultValue);
    }
    state.RecordFormat = values.back().value_or("");
}

void Save(ViewerState& state, const std::string& iniPath) {
    ProfileDocument file;
    // What cannot be read is not replaced: its keys would be lost.
    if (file.Load(iniPath) == ProfileDocument::LoadResult::Unreadable) return;

    WindowHandle window = state.MainDialog;
    if (IsWindow(window) && !IsZoomed(window) && !IsIconic(window)) {
        Rect rect = GetRestoredWindowRect(window);
        file.Set(kSection, "Left", FormatNumber(rect.left));
        file.Set(kSection, "Top", FormatNumber(rect.top));
        file.Set(kSection, kWidthKey, FormatNumber(rect.Width()));
        file.Set(kSection, kHeightKey, FormatNumber(rect.Height()));
    }
    // A name that cannot stand on one line keeps the one stored before.
    file.Set(kSection, "FileName", QuoteIfNeeded(state.FileName));
    for (const NumberKey& key : kNumberKeys) {
        if (key.dataMap && !state.build->hasDataMap) continue;
        file.Set(kSection, key.key, FormatNumber(key.field(state)));
    }
    // An installed program's settings folder appears with its first save.
    if (const std::size_t slash = iniPath.find_last_of('/'); slash != std::string::npos)
        CreateFolderPath(iniPath.substr(0, slash));
    // A folder that cannot be written keeps the old file as it was. A file that would pass the
    // size bound keeps the viewer's keys and loses lines of the rest, which is said.
    ProfileDocument::Dropped dropped;
    if (file.Save(iniPath, &dropped) && dropped.lines > 0) {
        const std::string program = ProgramPath();
        std::fprintf(stderr,
                     "%s: %s would pass %zu MB: saved the settings and left out %zu of its "
                     "other lines from line %zu on (%zu bytes)\n",
                     program.substr(program.find_last_of('/') + 1).c_str(), iniPath.c_str(),
                     ProfileDocument::kMaxFileBytes >> 20, dropped.lines, dropped.firstLine,
                     dropped.bytes);
    }
}

}  // namespace

std::string SettingsPath() {
    return ProgramDataPlaces().settingsFile;
}

StoredWindowSize ReadStoredWindowSize(const ViewerBuild& build, const std::string& iniPath) {
    ProfileDocument file;
    file.Load(iniPath);
    const std::vector<std::string_view> keys = {kWidthKey, kHeightKey};
    const std::vector<std::optional<std::string>> values = file.GetAll(kSection, keys);
    return {ReadNumber(values[0], kDefaultWidth), ReadNumber(values[1], build.defaultHeight)};
}

void Settings(ViewerState& state, const std::string& action) {
    Settings(state, action, SettingsPath());
}

void Settings(ViewerState& state, const std::string& action, const std::string& iniPath) {
    if (action == "get") {
        Get(state, iniPath);
    } else if (action == "save" && state.place->keepsSettings) {
        Save(state, iniPath);
    }
}
