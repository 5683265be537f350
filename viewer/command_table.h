// The commands of a build as data: ids, toolbar texts, icons, button kinds, tooltips, keys,
// the Settings drop-down's items and the check buttons SetMenus keeps. The toolbar, its
// tooltips, the keys and WM_COMMAND all read one table; another build is another table.
#pragma once

#include <cstdint>
#include <span>

#include "platform/accelerators.h"
#include "platform/menu.h"

// What a command does; each has one handler routine.
enum class Command : std::uint8_t {
    New,
    Copy,
    Clear,
    Fit,
    Lock,
    Rain,
    Map,
    Gray,
    Next,
    Settings,
    Help,
    ApplyDefaults,
    MapAsColor,
    Record,      // our own: the display's recording, a key with no button
    Previous,    // our own: Next's step backwards, keys only
    First,       // our own: the folder's first picture, keys only
    Last,        // our own: the folder's last picture, keys only
    SaveFrame,   // our own: the display saved as a PNG picture, a key with no button
    FolderStep,  // our own: pictures that change by themselves, a key and a drop-down item
};

// Menu items of the data map window; the main build's drop-down shares its image item and
// its separator id. The items from Fit on are numbered one after another, 532 to 541.
enum MapMenuId : int {
    kMapImageCommand = 528,
    kMapSeparatorId = 530,
    kMapFitCommand = 532,
    kMapAutoFitCommand,
    kMapCell5Command,
    kMapCell10Command,
    kMapCell25Command,
    kMapCell50Command,
    kMapTextCommand,
    kMapSize25Command,
    kMapSize50Command,
    kMapSize100Command,
};
static_assert(kMapSize100Command == 541);

enum class ButtonKind : std::uint8_t { None, Plain, Check, DropDown };

struct CommandRow {
    int id;
    Command command;
    const char* text;  // toolbar text, or what a key's command without a button is called;
                       // nullptr for a command with neither
    const char* icon;  // icon resource of its button
    ButtonKind button;
    const char* tooltip;  // nullptr: the id answers no tooltip
};

// An item of a popup menu: the Settings drop-down or the data map's.
struct MenuRow {
    int id;
    const char* text;    // nullptr: a separator with that id
    bool radio = false;  // one of a run of exclusive choices, shown with a radio mark
};

struct CommandTable {
    std::span<const CommandRow> rows;
    std::span<const char* const> icons;  // the image list, in order
    std::span<const int> buttons;        // the toolbar, left to right; 0 is a separator
    int separatorWidth;
    std::span<const Accel> keys;        // the accelerator table, in order
    std::span<const MenuRow> dropDown;  // the Settings drop-down menu
    std::span<const int> toolbarMarks;  // check buttons SetMenus sets, in order
};

// The row of that id; nullptr for an id not in the table.
const CommandRow* FindCommand(const CommandTable& table, int id);
// The row that does that command; nullptr when the build has none.
const CommandRow* FindCommand(const CommandTable& table, Command command);

// A new popup menu of the rows in order, every item enabled and unchecked.
MenuHandle CreateMenuOf(std::span<const MenuRow> rows);

extern const CommandTable kMainCommands;
// The compact build's: ids 515 to 525, no Map, three keys, one drop-down item.
extern const CommandTable kLiteCommands;
