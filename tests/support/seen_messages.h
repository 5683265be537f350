// Messages as a window procedure saw them, for tests that check what reached it.
#pragma once

#include <cstdint>

#include "platform/messages.h"

struct Seen {
    std::uint32_t message;
    WParam wParam;
    LParam lParam;
    bool operator==(const Seen&) const = default;
};
