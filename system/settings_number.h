// Numbers as the settings file and the status texts hold them: the tolerant reading of value
// texts and the written form with a blank in place of a plus sign.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The longest numeric prefix after leading blanks, tabs, CRs and LFs: a decimal number with
// optional sign, fraction and exponent (E, e, D or d), or "&H" hex, "&B" binary, "&O"/"&Q"/"&"
// octal. Rounded to the nearest integer with halves to even; 0 when there is no number;
// values beyond the 32-bit range give its nearest end.
std::int32_t ParseNumber(std::string_view text);
// " 90", " 0", "-4": decimal digits after a blank, or after "-" when negative.
std::string FormatNumber(std::int32_t value);
