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

}  // namespace

const CommandTable kMainCommands{kMainRows, kMainIcons,    kMainButtons, 19,
                                 kMainKeys, kMainDropDown, kMainMarks,   kMainMapMarks};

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
