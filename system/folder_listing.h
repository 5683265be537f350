// Listing the files of a folder in the order a person reads them, the same on every machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Names of the regular files of the folder, and of links to regular files, as the file system
// spells them, in natural order. Hidden files (names beginning with ".") and everything else
// (folders, devices, pipes, broken links) are left out. A missing or unreadable folder gives
// an empty list. The folder may use "\" as well as "/".
std::vector<std::string> ListFolderFiles(const std::string& folder);

// Natural order: runs of digits by their value ("img2" before "img10"), the rest without regard
// to ASCII case; names equal that way fall back to their bytes, so the order is total.
bool NaturalLess(std::string_view a, std::string_view b);
