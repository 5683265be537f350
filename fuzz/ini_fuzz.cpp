// libFuzzer target for the INI reader and the settings numbers: any bytes must parse, keep
// themselves byte for byte, survive an update of one key, and read as numbers without faults.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "system/profile_file.h"
#include "system/settings_number.h"

namespace {

constexpr const char* kKeys[] = {"Left", "Top", "Decay", "FileName", "TBH", "X"};

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ParseNumber(bytes);

    ProfileDocument document;
    document.Parse(bytes);
    Check(document.Text() == bytes);

    std::optional<std::string> before[std::size(kKeys)];
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        before[i] = document.Get("All", kKeys[i]);
        if (before[i]) ParseNumber(*before[i]);
    }
    // The input's first line doubles as a value to write: it must go in whole or not at all.
    std::string_view value = bytes.substr(0, bytes.find_first_of("\r\n"));
    bool written = document.Set("All", "Decay", QuoteIfNeeded(value));
    // Changes wait beside the text: a new key and a new section, and the same key twice.
    Check(document.Set("New", "K", "1") && document.Set("all", "Fresh", "2") &&
          document.Set("NEW", "k", "3"));
    Check(document.Get("All", "Decay") ==
          (written ? std::optional<std::string>(value) : before[2]));

    ProfileDocument reread;
    reread.Parse(document.Text());
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        if (std::string_view(kKeys[i]) == "Decay") {
            if (written) Check(reread.Get("All", "Decay") == value);
        } else {
            Check(reread.Get("All", kKeys[i]) == before[i]);
        }
    }
    // Keys that were there before keep their values; the new ones read back.
    Check(document.Get("All", "Fresh") == "2" && reread.Get("All", "Fresh") == "2");
    Check(document.Get("New", "K") == "3" && reread.Get("new", "k") == "3");
    Check(reread.Text() == document.Text());
    return 0;
}
