// The main viewer's command table.
#include "viewer/command_table.h"

#include <array>

namespace {

constexpr std::array<CommandRow, 13> kMainRows{{
    {516, Command::New, "New", "xnew", ButtonKind::Plain, "Select New Background"},
    {517, Command::Copy, "Copy", "xcopy", ButtonKind::Plain, "Copy Image to Clipboard"},
    {518, Command::Clear, "Clear", "xclear", ButtonKind::Plain,
     "Clear All Ripples (Leave Background Intact)"},
    {519, Command::Fit, "Fit", "xfit", ButtonKind::Plain, "Resize Dialog to Fit Image"},
    {520, Command::Lock, "Lock", "xlock", ButtonKind::Check, "Lock Image (Stop Animation)"},
    {521, Command::Rain, "Rain", "xrain", ButtonKind::Check, "Enable Rain Drops"},
    {522, Command::Map, "Map", "xgradient", ButtonKind::Check,
     "Display Data Map (Image Zoom or Contour Map)"},
    {523, Command::Gray, "Gray", "xgray", ButtonKind::Check, "Display Image as Gray Scale"},
    {524, Command::Next, "Next", "xnext", ButtonKind::Plain, "View Next Image"},
    {525, Command::Settings, "Settings", "xsettings", ButtonKind::DropDown,
     "Toggle Display of TrackBars"},
    {526, Command::Help, "Help", "xhelp", ButtonKind::Plain, "Open Online Help Page"},
    {527, Command::ApplyDefaults, nullptr, nullptr, ButtonKind::None, nullptr},
    {528, Command::MapAsColor, nullptr, nullptr, ButtonKind::None, nullptr},
}};

constexpr std::array<const char*, 11> kMainIcons{"xnew",   "xcopy", "xlock",    "xsettings",
                                                 "xhelp",  "xgray", "xfit",     "xnext",
                                                 "xclear", "xrain", "xgradient"};

constexpr std::array<int, 13> kMainButtons{516, 524, 0,   518, 517, 519, 0,
                                           522, 520, 521, 523, 525, 526};

constexpr std::array<Accel, 9> kMainKeys{{
    {FVIRTKEY, VK_F1, 526},
    {FVIRTKEY | FCONTROL, 'F', 519},
    {FVIRTKEY | FCONTROL, 'G', 523},
    {FVIRTKEY | FCONTROL, 'L', 520},
    {FVIRTKEY | FCONTROL, 'M', 522},
    {FVIRTKEY | FCONTROL, 'N', 516},
    {FVIRTKEY | FCONTROL, 'R', 521},
    {FVIRTKEY | FCONTROL, 'S', 525},
    {FVIRTKEY | FCONTROL, 'C', 517},
}};

constexpr std::array<MenuRow, 3> kMainDropDown{{
    {527, "Apply Default Settings"},
    {530, "-"},
    {528, "Display Image on Map"},
}};

constexpr std::array<int, 4> kMainMarks{520, 523, 521, 522};

constexpr std::array<MapMark, 10> kMainMapMarks{{
    {528, MapField::MapAsColor, 0},
    {538, MapField::MapText, 0},
    {533, MapField::AutoFit, 0},
    {534, MapField::MapCell, 5},
    {535, MapField::MapCell, 10},
    {536, MapField::MapCell, 25},
    {537, MapField::MapCell, 50},
    {539, MapField::MapW, 25},
    {540, MapField::MapW, 50},
    {541, MapField::MapW, 100},
}};

// The compact build's commands: other ids, no Map, one drop-down item, three keys.
constexpr std::array<CommandRow, 11> kLiteRows{{
    {515, Command::New, "New", "xnew", ButtonKind::Plain, "Select New Background"},
    {516, Command::Copy, "Copy", "xcopy", ButtonKind::Plain, "Copy Image to Clipboard"},
    {517, Command::Clear, "Clear", "xclear", ButtonKind::Plain,
     "Clear All Ripples (Leave Background Intact)"},
    {518, Command::Fit, "Fit", "xfit", ButtonKind::Plain, "Resize Dialog to Fit Image"},
    {519, Command::Lock, "Lock", "xlock", ButtonKind::Check, "Lock Image (Stop Animation)"},
    {520, Command::Rain, "Rain", "xrain", ButtonKind::Check, "Enable Rain Drops"},
    {521, Command::Gray, "GrayScale", "xgray", ButtonKind::Check, "Display Image as Gray Scale"},
    {522, Command::Next, "Next", "xnext", ButtonKind::Plain, "View Next Image"},
    {523, Command::Settings, "Settings", "xsettings", ButtonKind::DropDown,
     "Toggle Display of TrackBars"},
    {524, Command::Help, "Help", "xhelp", ButtonKind::Plain, "Open Online Help Page"},
    {525, Command::ApplyDefaults, nullptr, nullptr, ButtonKind::None, nullptr},
}};

constexpr std::array<const char*, 10> kLiteIcons{"xnew",  "xcopy", "xlock", "xsettings", "xhelp",
                                                 "xgray", "xfit",  "xnext", "xclear",    "xrain"};

constexpr std::array<int, 12> kLiteButtons{515, 522, 0, 517, 516, 518, 0, 519, 520, 521, 523, 524};

constexpr std::array<Accel, 3> kLiteKeys{{
    {FVIRTKEY, VK_F1, 524},
    {FVIRTKEY | FCONTROL, 'N', 515},
    {FVIRTKEY | FCONTROL, 'C', 516},
}};

constexpr std::array<MenuRow, 1> kLiteDropDown{{{525, "Apply Default Settings"}}};

constexpr std::array<int, 3> kLiteMarks{519, 521, 520};

}  // namespace

const CommandTable kMainCommands{kMainRows, kMainIcons,    kMainButtons, 19,
                                 kMainKeys, kMainDropDown, kMainMarks,   kMainMapMarks};

const CommandTable kLiteCommands{kLiteRows, kLiteIcons,    kLiteButtons, 19,
                                 kLiteKeys, kLiteDropDown, kLiteMarks,   {}};

const CommandRow* FindCommand(const CommandTable& table, int id) {
    for (const CommandRow& row : table.rows) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

const CommandRow* FindCommand(const CommandTable& table, Command command) {
    for (const CommandRow& row : table.rows) {
        if (row.command == command) return &row;
    }
    return nullptr;
}
