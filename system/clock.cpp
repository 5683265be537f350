// Tick timing from the steady clock; date and time texts from the local time zone.
#include "system/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

// Ticks and texts come from different clocks: the difference of two counter readings divided by
// the frequency gives seconds, while the texts follow the system's wall clock, which can be set
// back.
std::int64_t QueryPerformanceFrequency() {
    using Period = std::chrono::steady_clock::period;
    return static_cast<std::int64_t>(Period::den / Period::num);
}

std::int64_t QueryPerformanceCounter() {
    return static_cast<std::int64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string StampedFileStem(const std::tm& local) {
    char stem[64];
    std::snprintf(stem, sizeof stem, "plashwell-%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return stem;
}

std::string LocalDateText() {
    const std::tm t = LocalNow();
    char text[32];
    // tm_mon counts from 0 and tm_year from 1900: 11 and 126 print as 12 and 2026.
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
    return text;
}

std::string LocalTimeText() {
    const std::tm t = LocalNow();
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}
