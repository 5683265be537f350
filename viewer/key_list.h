// The keys of a build as a list a person reads: --help prints it.
#pragma once

#include <string>

#include "viewer/command_table.h"

// "Keys:" and one line per key of the table, in its order: the key, then the command's button
// text and tooltip, as in "  Ctrl+R        Rain: Enable Rain Drops"; then the keys the window
// answers itself (F11, Escape). The texts line up in one column.
std::string KeyListText(const CommandTable& table);
