// The command tables of the two builds: what each command looks like, and each build's ids,
// toolbar, keys, drop-down and marks; and the popup menus built from rows of items.
#include "viewer/command_table.h"

#include <array>

namespace {

// What each command looks like, the same in every build; each build's table gives it its id.
constexpr CommandRow Face(Command command, const char* text, const char* icon, ButtonKind button,
                          const char* tooltip) {
    return {0, command, text, icon, button, tooltip};
}

constexpr CommandRow kNew =
    Face(Command::New, "New", "xnew", ButtonKind::Plain, "Select New Background");
constexpr CommandRow kCopy =
    Face(Command::Copy, "Copy", "xcopy", ButtonKind::Plain, "Copy Image to Clipboard");
constexpr CommandRow kClear = Face(Command::Clear, "Clear", "xclear", ButtonKind::Plain,
                                   "Clear All Ripples (Leave Background Intact)");
constexpr CommandRow kFit =
    Face(Command::Fit, "Fit", "xfit", ButtonKind::Plain, "Resize Dialog to Fit Image");
constexpr CommandRow kLock =
    Face(Command::Lock, "Lock", "xlock", ButtonKind::Check, "Lock Image (Stop Animation)");
constexpr CommandRow kRain =
    Face(Command::Rain, "Rain", "xrain", ButtonKind::Check, "Enable Rain Drops");
constexpr CommandRow kMap = Face(Command::Map, "Map", "xgradient", ButtonKind::Check,
                                 "Display Data Map (Image Zoom or Contour Map)");
constexpr CommandRow kGray =
    Face(Command::Gray, "Gray", "xgray", ButtonKind::Check, "Display Image as Gray Scale");
constexpr CommandRow kNext =
    Face(Command::Next, "Next", "xnext", ButtonKind::Plain, "View Next Image");
constexpr CommandRow kSettings = Face(Command::Settings, "Settings", "xsettings",
                                      ButtonKind::DropDown, "Toggle Display of TrackBars");
constexpr CommandRow kHelp =
    Face(Command::Help, "Help", "xhelp", ButtonKind::Plain, "Open Online Help Page");
constexpr CommandRow kApplyDefaults =
    Face(Command::ApplyDefaults, nullptr, nullptr, ButtonKind::None, nullptr);
constexpr CommandRow kMapAsColor =
    Face(Command::MapAsColor, nullptr, nullptr, ButtonKind::None, nullptr);
constexpr CommandRow kRecord = Face(Command::Record, nullptr, nullptr, ButtonKind::None, nullptr);

constexpr CommandRow WithId(CommandRow row, int id) {
    row.id = id;
    return row;
}

constexpr CommandRow WithText(CommandRow row, const char* text) {
    row.text = text;
    return row;
}

constexpr std::array<CommandRow, 14> kMainRows{
    WithId(kNew, 516),        WithId(kCopy, 517),  WithId(kClear, 518),
    WithId(kFit, 519),        WithId(kLock, 520),  WithId(kRain, 521),
    WithId(kMap, 522),        WithId(kGray, 523),  WithId(kNext, 524),
    WithId(kSettings, 525),   WithId(kHelp, 526),  WithId(kApplyDefaults, 527),
    WithId(kMapAsColor, 528), WithId(kRecord, 560)};

constexpr std::array<const char*, 11> kMainIcons{"xnew",   "xcopy", "xlock",    "xsettings",
                                                 "xhelp",  "xgray", "xfit",     "xnext",
                                                 "xclear", "xrain", "xgradient"};

constexpr std::array<int, 13> kMainButtons{516, 524, 0,   518, 517, 519, 0,
                                           522, 520, 521, 523, 525, 526};

constexpr std::array<Accel, 10> kMainKeys{{
    {FVIRTKEY, VK_F1, 526},
    {FVIRTKEY | FCONTROL, 'F', 519},
    {FVIRTKEY | FCONTROL, 'G', 523},
    {FVIRTKEY | FCONTROL, 'L', 520},
    {FVIRTKEY | FCONTROL, 'M', 522},
    {FVIRTKEY | FCONTROL, 'N', 516},
    {FVIRTKEY | FCONTROL, 'R', 521},
    {FVIRTKEY | FCONTROL, 'S', 525},
    {FVIRTKEY | FCONTROL, 'C', 517},
    {FVIRTKEY | FCONTROL | FSHIFT, 'R', 560},
}};

constexpr std::array<MenuRow, 3> kMainDropDown{{
    {527, "Apply Default Settings"},
    {530, nullptr},
    {528, "Display Image on Map"},
}};

constexpr std::array<int, 4> kMainMarks{520, 523, 521, 522};

// The compact build's commands: other ids, no Map, and the Gray button says "GrayScale".
constexpr std::array<CommandRow, 11> kLiteRows{WithId(kNew, 515),
                                               WithId(kCopy, 516),
                                               WithId(kClear, 517),
                                               WithId(kFit, 518),
                                               WithId(kLock, 519),
                                               WithId(kRain, 520),
                                               WithText(WithId(kGray, 521), "GrayScale"),
                                               WithId(kNext, 522),
                                               WithId(kSettings, 523),
                                               WithId(kHelp, 524),
                                               WithId(kApplyDefaults, 525)};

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
                                 kMainKeys, kMainDropDown, kMainMarks};

const CommandTable kLiteCommands{kLiteRows, kLiteIcons,    kLiteButtons, 19,
                                 kLiteKeys, kLiteDropDown, kLiteMarks};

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

MenuHandle CreateMenuOf(std::span<const MenuRow> rows) {
    MenuHandle menu = CreatePopupMenu();
    for (const MenuRow& row : rows) {
        if (row.text == nullptr) {
            AppendMenuSeparator(menu, row.id);
        } else {
            AppendMenuItem(menu, row.id, row.text);
        }
    }
    return menu;
}
