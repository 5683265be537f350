// Reading and writing settings numbers exactly: the decimal form is rounded from its digits,
// never through a floating-point value, so no input can overflow or round twice.
#include "system/settings_number.h"

#include <limits>

namespace {

constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int32_t>::max();
constexpr std::uint64_t kMaxNegative = kMaxPositive + 1;
// Far beyond any digit count a file can hold, and far from overflowing 64 bits.
constexpr std::int64_t kExponentCap = 1'000'000'000'000;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

std::int32_t Signed(std::uint64_t magnitude, bool negative) {
    if (negative) {
        if (magnitude >= kMaxNegative) return std::numeric_limits<std::int32_t>::min();
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    }
    if (magnitude >= kMaxPositive) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(magnitude);
}

std::int32_t ParseRadix(std::string_view text) {
    int base = 8;
    if (!text.empty()) {
        char c = text.front();
        if (c == 'H' || c == 'h') base = 16;
        if (c == 'B' || c == 'b') base = 2;
        if (base != 8 || c == 'O' || c == 'o' || c == 'Q' || c == 'q') text.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = DigitValue(c);
        if (digit >= base) break;
        // Once past the range the value only needs to stay past it.
        if (value <= kMaxNegative) value = value * static_cast<std::uint64_t>(base) + digit;
    }
    return Signed(value, false);
}

}  // namespace

std::int32_t ParseNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) {
        ++i;
    }
    text.remove_prefix(i);
    if (!text.empty() && text.front() == '&') return ParseRadix(text.substr(1));

    bool negative = false;
    i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    // The significant digits, leading zeros dropped, and where the decimal point falls in them.
    std::string_view integerPart, fractionPart;
    std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    integerPart = text.substr(start, i - start);
    if (i < text.size() && text[i] == '.') {
        start = ++i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        fractionPart = text.substr(start, i - start);
    }
    if (integerPart.empty() && fractionPart.empty()) return 0;

    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negativeExponent = text[j++] == '-';
        }
        // Without digits the marker is no part of the number.
        while (j < text.size() && IsDigit(text[j])) {
            if (exponent < kExponentCap) exponent = exponent * 10 + (text[j] - '0');
            ++j;
        }
        if (negativeExponent) exponent = -exponent;
    }

    std::string digits;
    digits.reserve(integerPart.size() + fractionPart.size());
    digits.append(integerPart);
    digits.append(fractionPart);
    std::int64_t point = static_cast<std::int64_t>(integerPart.size()) + exponent;
    std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return 0;
    point -= static_cast<std::int64_t>(first);
    std::string_view significant = std::string_view(digits).substr(first);

    // 10 integer digits (no leading zero) already exceed the 32-bit range.
    if (point > 10) return Signed(kMaxNegative, negative);
    if (point < 0) return 0;  // below 0.1

    std::size_t integerDigits = static_cast<std::size_t>(point);
    std::uint64_t magnitude = 0;
    for (std::size_t k = 0; k < integerDigits; ++k) {
        magnitude = magnitude * 10 + (k < significant.size() ? significant[k] - '0' : 0);
    }
    if (integerDigits < significant.size()) {
        int half = significant[integerDigits] - '0';
        bool more = significant.find_first_not_of('0', integerDigits + 1) != std::string::npos;
        if (half > 5 || (half == 5 && (more || magnitude % 2 == 1))) ++magnitude;
    }
    return Signed(magnitude, negative);
}

std::string FormatNumber(std::int32_t value) {
    std::string digits = std::to_string(value);
    if (value >= 0) digits.insert(digits.begin(), ' ');
    return digits;
}
