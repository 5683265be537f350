// The command tables of the two builds: what each command looks like, and each build's ids,
// toolbar, keys, drop-down and marks; and the popup menus built from rows of items.
#include "viewer/command_table.h"

#include <array>

namespace {

using enum Command;

// What each command looks like, the same in every build; each build's table gives it its id.
// clang-format off
constexpr CommandRow kFaces[] = {
    {0, New, "New", "xnew", ButtonKind::Plain, "Select New Background"},
    {0, Copy, "Copy", "xcopy", ButtonKind::Plain, "Copy Image to Clipboard"},
    {0, Clear, "Clear", "xclear", ButtonKind::Plain, "Clear All Ripples (Leave Background Intact)"},
    {0, Fit, "Fit", "xfit", ButtonKind::Plain, "Resize Dialog to Fit Image"},
    {0, Lock, "Lock", "xlock", ButtonKind::Check, "Lock Image (Stop Animation)"},
    {0, Rain, "Rain", "xrain", ButtonKind::Check, "Enable Rain Drops"},
    {0, Map, "Map", "xgradient", ButtonKind::Check, "Display Data Map (Image Zoom or Contour Map)"},
    {0, Gray, "Gray", "xgray", ButtonKind::Check, "Display Image as Gray Scale"},
    {0, Next, "Next", "xnext", ButtonKind::Plain, "View Next Image"},
    {0, Settings, "Settings", "xsettings", ButtonKind::DropDown, "Toggle Display of TrackBars"},
    {0, Help, "Help", "xhelp", ButtonKind::Plain, "Open Online Help Page"},
    {0, ApplyDefaults, nullptr, nullptr, ButtonKind::None, nullptr},
    {0, MapAsColor, nullptr, nullptr, ButtonKind::None, nullptr},
    {0, Record, "Record", nullptr, ButtonKind::None, "Record the Display as a Clip, or Stop"},
    {0, Previous, "Previous", nullptr, ButtonKind::None, "View Previous Image"},
    {0, First, "First", nullptr, ButtonKind::None, "View First Image"},
    {0, Last, "Last", nullptr, ButtonKind::None, "View Last Image"},
    {0, SaveFrame, "Save", nullptr, ButtonKind::None, "Save the Display as a PNG Picture"},
    {0, FolderStep, "Step", nullptr, ButtonKind::None, "Step Through the Folder by Itself, or Stop"},
};
// clang-format on

// The command's face with the build's id for it.
constexpr CommandRow Row(Command command, int id) {
    // The loop variable is a copy, so the id goes into the returned row while kFaces keeps its 0.
    for (CommandRow row : kFaces) {
        if (row.command == command) {
            row.id = id;
            return row;
        }
    }
    // Reaching a throw while a constant is being evaluated is a compile error, so a command listed
    // in a build's rows but absent from kFaces stops the build.
    throw "a command without a face";
}

// Changes the toolbar text alone; icon, kind and tooltip stay those of the shared face. The row
// keeps the bare pointer, so the text must outlive the table, as a string literal does.
constexpr CommandRow WithText(CommandRow row, const char* text) {
    row.text = text;
    return row;
}

// The id a build gives the command. A command the build lacks stops the compilation: every
// table below is a constant.
template <std::size_t N>
constexpr int IdIn(const std::array<CommandRow, N>& rows, Command command) {
    // Returns the first match, so a command listed twice in a build's rows would always yield the
    // earlier id.
    for (const CommandRow& row : rows) {
        if (row.command == command) return row.id;
    }
    throw "the build has no such command";
}

// A toolbar separator among the buttons' ids.
constexpr int kGap = 0;

// The id is narrowed to 16 bits without a check; an id above 65535 would wrap silently. The
// largest used here is 560.
constexpr Accel KeyOf(std::uint8_t flags, std::uint16_t key, int id) {
    return {flags, key, static_cast<std::uint16_t>(id)};
}

// The drop-down's Display Image on Map is the data map menu's own item, with its id.
// Our own commands take ids from 560 on, clear of the fixed ones and of the timers.
constexpr std::array<CommandRow, 19> kMainRows{Row(New, 516),
                                               Row(Copy, 517),
                                               Row(Clear, 518),
                                               Row(Fit, 519),
                                               Row(Lock, 520),
                                               Row(Rain, 521),
                                               Row(Map, 522),
                                               Row(Gray, 523),
                                               Row(Next, 524),
                                               Row(Settings, 525),
                                               Row(Help, 526),
                                               Row(ApplyDefaults, 527),
                                               Row(MapAsColor, kMapImageCommand),
                                               Row(Record, 560),
                                               Row(Previous, 562),
                                               Row(First, 563),
                                               Row(Last, 564),
                                               Row(SaveFrame, 565),
                                               Row(FolderStep, 566)};

// Buttons, keys, menu items and marks below take their ids through this lookup, so renumbering a
// row of kMainRows carries through to all of them. Main(Fit), for example, is 519.
constexpr int Main(Command command) {
    return IdIn(kMainRows, command);
}

// The order is that of the image list, not of the toolbar. The names must match the icon names in
// kFaces; each of the eleven commands with a button has one here.
constexpr std::array<const char*, 11> kMainIcons{"xnew",   "xcopy", "xlock",    "xsettings",
                                                 "xhelp",  "xgray", "xfit",     "xnext",
                                                 "xclear", "xrain", "xgradient"};

// Eleven buttons and two gaps make the 13 entries. As a gap is the value 0, no command with a
// button may have the id 0.
constexpr std::array<int, 13> kMainButtons{
    Main(New), Main(Next), kGap,       Main(Clear), Main(Copy),     Main(Fit), kGap,
    Main(Map), Main(Lock), Main(Rain), Main(Gray),  Main(Settings), Main(Help)};

// clang-format off
// The stepping keys act only where the control with the focus leaves them unused: a
// trackbar keeps its arrows, Page Up, Page Down, Home and End, a toolbar button its Space.
constexpr std::uint8_t kStep = FVIRTKEY | FUNUSED;
constexpr std::array<Accel, 20> kMainKeys{
    KeyOf(FVIRTKEY, VK_F1, Main(Help)),
    KeyOf(FVIRTKEY | FCONTROL, 'F', Main(Fit)),
    KeyOf(FVIRTKEY | FCONTROL, 'G', Main(Gray)),
    KeyOf(FVIRTKEY | FCONTROL, 'L', Main(Lock)),
    KeyOf(FVIRTKEY | FCONTROL, 'M', Main(Map)),
    KeyOf(FVIRTKEY | FCONTROL, 'N', Main(New)),
    KeyOf(FVIRTKEY | FCONTROL, 'R', Main(Rain)),
    KeyOf(FVIRTKEY | FCONTROL, 'S', Main(Settings)),
    KeyOf(FVIRTKEY | FCONTROL, 'C', Main(Copy)),
    KeyOf(FVIRTKEY | FCONTROL | FSHIFT, 'R', Main(Record)),
    KeyOf(FVIRTKEY | FCONTROL | FSHIFT, 'S', Main(SaveFrame)),
    KeyOf(kStep, VK_RIGHT, Main(Next)),
    KeyOf(kStep, VK_SPACE, Main(Next)),
    KeyOf(kStep, VK_NEXT, Main(Next)),
    KeyOf(kStep, VK_LEFT, Main(Previous)),
    KeyOf(kStep, VK_BACK, Main(Previous)),
    KeyOf(kStep, VK_PRIOR, Main(Previous)),
    KeyOf(kStep, VK_HOME, Main(First)),
    KeyOf(kStep, VK_END, Main(Last)),
    KeyOf(FVIRTKEY | FCONTROL, 'T', Main(FolderStep)),
};
// clang-format on

// The folder step, our own, comes last, after a separator of its own.
constexpr int kStepSeparatorId = 567;
constexpr std::array<MenuRow, 5> kMainDropDown{{
    {Main(ApplyDefaults), "Apply Default Settings"},
    {kMapSeparatorId, nullptr},
    {Main(MapAsColor), "Display Image on Map"},
    {kStepSeparatorId, nullptr},
    {Main(FolderStep), "Step Through Folder by Itself"},
}};

// These are the commands whose kind in kFaces is Check. The two lists are kept by hand, so a new
// check button needs an entry in both.
constexpr std::array<int, 4> kMainMarks{Main(Lock), Main(Gray), Main(Rain), Main(Map)};

// The compact build's commands: other ids, no Map, and the Gray button says "GrayScale".
constexpr std::array<CommandRow, 11> kLiteRows{Row(New, 515),
                                               Row(Copy, 516),
                                               Row(Clear, 517),
                                               Row(Fit, 518),
                                               Row(Lock, 519),
                                               Row(Rain, 520),
                                               WithText(Row(Gray, 521), "GrayScale"),
                                               Row(Next, 522),
                                               Row(Settings, 523),
                                               Row(Help, 524),
                                               Row(ApplyDefaults, 525)};

// The same command has another id here than in the main build: Copy is 516, which is New over
// there. Lite(Map) would not compile, because kLiteRows has no such row.
constexpr int Lite(Command command) {
    return IdIn(kLiteRows, command);
}

// The main build's icons without xgradient, which belongs to Map.
constexpr std::array<const char*, 10> kLiteIcons{"xnew",  "xcopy", "xlock", "xsettings", "xhelp",
                                                 "xgray", "xfit",  "xnext", "xclear",    "xrain"};

// Ten buttons and two gaps; without Map the last group starts at Lock.
constexpr std::array<int, 12> kLiteButtons{Lite(New),  Lite(Next), kGap,           Lite(Clear),
                                           Lite(Copy), Lite(Fit),  kGap,           Lite(Lock),
                                           Lite(Rain), Lite(Gray), Lite(Settings), Lite(Help)};

constexpr std::array<Accel, 3> kLiteKeys{
    KeyOf(FVIRTKEY, VK_F1, Lite(Help)),
    KeyOf(FVIRTKEY | FCONTROL, 'N', Lite(New)),
    KeyOf(FVIRTKEY | FCONTROL, 'C', Lite(Copy)),
};

// The outer braces are the std::array, the next ones the plain array inside it, and the innermost
// the single MenuRow.
constexpr std::array<MenuRow, 1> kLiteDropDown{{{Lite(ApplyDefaults), "Apply Default Settings"}}};

// The main build's marks less Map, in the same order.
constexpr std::array<int, 3> kLiteMarks{Lite(Lock), Lite(Gray), Lite(Rain)};

}  // namespace

// The table holds spans, not copies, so the arrays must live as long as it does; at namespace
// scope they last for the whole program. The order of the values follows the fields of
// CommandTable. Buttons and marks are both spans of int, so swapping those two would still
// compile.
const CommandTable kMainCommands{kMainRows, kMainIcons,    kMainButtons, 19,
                                 kMainKeys, kMainDropDown, kMainMarks};

const CommandTable kLiteCommands{kLiteRows, kLiteIcons,    kLiteButtons, 19,
                                 kLiteKeys, kLiteDropDown, kLiteMarks};

// An id means something only together with its table: 516 finds New in kMainCommands and Copy in
// kLiteCommands. The pointer leads into the table's own rows, so the caller must not free it.
const CommandRow* FindCommand(const CommandTable& table, int id) {
    for (const CommandRow& row : table.rows) {
        if (row.id == id) return &row;
    }
    // Ids without a row end here, such as the separator's 530; RunCommand then does nothing.
    return nullptr;
}

// Map, MapAsColor and Record have no row in the compact build and give nullptr there, so a caller
// must test the result before using it.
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
        } else if (row.radio) {
            AppendMenuRadioItem(menu, row.id, row.text);
        } else {
            AppendMenuItem(menu, row.id, row.text);
        }
    }
    return menu;
}
