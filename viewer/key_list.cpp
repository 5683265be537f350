// The keys of a build as a list, from its command table.
#include "viewer/key_list.h"

#include <algorithm>

#include "platform/accelerators.h"

namespace {

constexpr std::size_t kKeyColumn = 10;

}  // namespace

std::string KeyListText(const CommandTable& table) {
    std::string text = "Keys:\n";
    for (const Accel& key : table.keys) {
        const CommandRow* row = FindCommand(table, key.command);
        if (row == nullptr || row->text == nullptr) continue;
        const std::string name = AcceleratorText(key);
        // Pads the key name so the command texts line up: "Ctrl+R" has 6 characters and gets 4
        // blanks. The min caps the length at 9, so a longer name still gets one blank and the
        // unsigned subtraction cannot wrap.
        text += "  " + name + std::string(kKeyColumn - std::min(name.size(), kKeyColumn - 1), ' ') +
                row->text;
        if (row->tooltip != nullptr) text += std::string(": ") + row->tooltip;
        text += '\n';
    }
    return text;
}
