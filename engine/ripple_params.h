// The five simulation parameters, with their defaults written once for every user.
#pragma once

#include <cstdint>

struct RippleParams {
    std::int32_t Decay = 90;      // every new height loses 1/(100 - Decay) of itself
    std::int32_t RipRad = 5;      // half-size of a mouse splash
    std::int32_t Disturb = 512;   // mouse splash amount; 2 * Disturb is the neutral refraction
    std::int32_t Refract = 1024;  // divisor of the refraction displacement
    std::int32_t Interval = 40;   // timer period in milliseconds
};

inline constexpr RippleParams kDefaultRippleParams{};
