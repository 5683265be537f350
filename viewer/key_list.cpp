// The keys of a build as a list, from its command table.
#include "viewer/key_list.h"

#include <vector>

#include "platform/accelerators.h"
#include "system/text_columns.h"

namespace {

// Keys the window answers itself, with no command behind them.
constexpr struct {
    const char* key;
    const char* text;
} kWindowKeys[] = {
    {"F11", "Full Screen: Show the Picture Full Screen, or the Window Again"},
    {"Escape", "Leave Full Screen"},
};

}  // namespace

std::string KeyListText(const CommandTable& table) {
    std::vector<TextRow> rows;
    for (const Accel& key : table.keys) {
        const CommandRow* row = FindCommand(table, key.command);
        if (row == nullptr || row->text == nullptr) continue;
        std::string text = row->text;
        if (row->tooltip != nullptr) text += std::string(": ") + row->tooltip;
        rows.push_back({AcceleratorText(key), text});
    }
    for (const auto& key : kWindowKeys) rows.push_back({key.key, key.text});
    return "Keys:\n" + TextColumns(rows);
}
