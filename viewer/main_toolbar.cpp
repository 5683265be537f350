// The toolbar: icons, buttons and drop-down items in the order of the command table; tooltip
// texts answered from it; check buttons that follow the flags.
#include "viewer/main_toolbar.h"

#include <algorithm>
#include <cstring>

#include "platform/accelerators.h"
#include "platform/coordinates.h"
#include "platform/menu.h"
#include "platform/toolbar.h"
#include "platform/tooltips.h"

namespace {

constexpr int kIconSize = 24;
constexpr int kInitialImages = 50;

std::uint8_t StyleOf(ButtonKind kind) {
    switch (kind) {
        case ButtonKind::Check:
            return BTNS_CHECK | BTNS_AUTOSIZE;
        case ButtonKind::DropDown:
            return BTNS_DROPDOWN | BTNS_AUTOSIZE;
        default:
            return BTNS_AUTOSIZE;
    }
}

// The position in table.icons serves as the image index, which holds because CreateToolbar adds
// the icons to the image list in that same order. A null icon, or one the table does not list,
// gives -1.
int ImageIndexOf(const CommandTable& table, const char* icon) {
    for (std::size_t i = 0; i < table.icons.size(); ++i) {
        if (icon != nullptr && std::strcmp(table.icons[i], icon) == 0) return static_cast<int>(i);
    }
    return -1;
}

// The drop-down button of the table: the one whose arrow opens SettingsMenu.
int DropDownId(const CommandTable& table) {
    // The first drop-down row wins; a table without one gives 0, the id that CreateToolbar treats
    // as a separator.
    for (const CommandRow& row : table.rows) {
        if (row.button == ButtonKind::DropDown) return row.id;
    }
    return 0;
}

void AnswerToolTip(const CommandTable& table, NMTTDISPINFOW& info) {
    const CommandRow* row = FindCommand(table, static_cast<int>(info.hdr.idFrom));
    if (row == nullptr || row->tooltip == nullptr || info.lpszText == nullptr) return;
    // The buffer holds 80 characters; the longest tooltip has 44.
    std::strncpy(info.lpszText, row->tooltip, sizeof info.szText - 1);
    // strncpy writes no terminator when the text fills the whole count, so the last place is set
    // by hand.
    info.lpszText[sizeof info.szText - 1] = '\0';
}

// Opens SettingsMenu under its button. The item's rectangle is relative to the toolbar, while the
// popup wants screen coordinates, hence the mapping to a null window first.
void DropDownMenu(const ViewerState& state) {
    const Rect button = GetToolbarItemRect(state.ToolbarWindow, DropDownId(state.build->commands));
    // The menu's top-left corner is the button's bottom-left one, on the screen.
    const Rect screen = MapWindowRect(state.ToolbarWindow, nullptr, button);
    TrackPopupMenu(state.SettingsMenu, TPM_LEFTALIGN | TPM_TOPALIGN, screen.left, screen.bottom,
                   state.MainDialog);
}

// The flag a check button shows.
std::int32_t FlagOf(const ViewerState& state, Command command) {
    // CheckToolbarButtons turns any nonzero value into a checked button; a command without a flag
    // here stays unchecked.
    switch (command) {
        case Command::Lock:
            return state.LockImage;
        case Command::Rain:
            return state.RainOn;
        case Command::Map:
            return state.MapShown;
        case Command::Gray:
            return state.GrayScale;
        default:
            return 0;
    }
}

}  // namespace

void CreateToolbar(ViewerState& state) {
    const CommandTable& table = state.build->commands;
    ImageListHandle images =
        ImageListCreate(kIconSize, kIconSize, ILC_COLOR24 | ILC_MASK, kInitialImages, 1);
    for (const char* icon : table.icons) ImageListAddIcon(images, icon);

    state.ToolbarWindow =
        AddControl(state.MainDialog, ControlKind::Toolbar, kToolbarId, "",
                   WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS, 0, 0, 0, 0);
    SetToolbarExtendedStyle(state.ToolbarWindow, TBSTYLE_EX_DRAWDDARROWS);
    SetToolbarImageList(state.ToolbarWindow, images);
    AutoSizeToolbar(state.ToolbarWindow);
    for (const int id : table.buttons) {
        ToolbarButton button;
        const CommandRow* row = id != 0 ? FindCommand(table, id) : nullptr;
        if (row == nullptr) {
            button.image = table.separatorWidth;
            button.style = BTNS_SEP;
        } else {
            button.text = AddToolbarString(state.ToolbarWindow, row->text);
            button.image = ImageIndexOf(table, row->icon);
            button.command = row->id;
            button.style = StyleOf(row->button);
        }
        AddToolbarButtons(state.ToolbarWindow, {&button, 1});
        AutoSizeToolbar(state.ToolbarWindow);
    }

    // A button names the first of its command's keys.
    for (std::size_t i = 0; i < table.keys.size(); ++i) {
        const Accel& key = table.keys[i];
        const bool first =
            std::none_of(table.keys.begin(), table.keys.begin() + i,
                         [&key](const Accel& k) { return k.command == key.command; });
        if (first) SetToolbarButtonKey(state.ToolbarWindow, key.command, AcceleratorText(key));
    }

    state.SettingsMenu = CreateMenuOf(table.dropDown);
}

// Tooltip requests carry the button's command id as their sender, whereas the drop-down arrow's
// notification comes from the toolbar itself, with the button in iItem. A sender whose row has a
// tooltip is therefore finished after the first branch, whatever its code.
void ToolbarNotify(ViewerState& state, LParam notification) {
    const CommandTable& table = state.build->commands;
    const auto* header = reinterpret_cast<const NMHDR*>(notification);
    if (header == nullptr) return;
    const int from = static_cast<int>(header->idFrom);
    const CommandRow* row = FindCommand(table, from);
    if (row != nullptr && row->tooltip != nullptr) {
        if (header->code == TTN_GETDISPINFOW)
            AnswerToolTip(table, *reinterpret_cast<NMTTDISPINFOW*>(notification));
        return;
    }
    // The code is tested before the cast, since only a toolbar notification of this kind has an
    // iItem to read.
    if (from == kToolbarId && header->code == TBN_DROPDOWN &&
        reinterpret_cast<const NMTOOLBARW*>(notification)->iItem == DropDownId(table)) {
        DropDownMenu(state);
    }
}

void CheckToolbarButtons(const ViewerState& state) {
    const CommandTable& table = state.build->commands;
    for (const int id : table.toolbarMarks) {
        const CommandRow* row = FindCommand(table, id);
        if (row == nullptr) continue;
        // TB_SETSTATE replaces the button's whole state, so TBSTATE_ENABLED goes along each time;
        // without it the button would turn disabled. The message is posted, so the look changes
        // once the queue is handled, not on return.
        const LParam checked = FlagOf(state, row->command) != 0 ? TBSTATE_CHECKED : 0;
        PostMessage(state.ToolbarWindow, TB_SETSTATE, static_cast<WParam>(id),
                    TBSTATE_ENABLED | checked);
    }
}
