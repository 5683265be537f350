// The high-resolution monotonic counter behind tick timing, and local date and time texts.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

std::int64_t QueryPerformanceFrequency();
std::int64_t QueryPerformanceCounter();
// "12-22-2026" (month, day, year) and "14:05:09" in local time.
std::string LocalDateText();
std::string LocalTimeText();
// The local time now.
std::tm LocalNow();
// "plashwell-20261225-130501": the stem of a file the viewer makes at that local time (a clip,
// a saved frame).
std::string StampedFileStem(const std::tm& local);
