// The command line of a recording: plashwell --record OUT [options] [PICTURE], read apart
// from the viewer's own options so it needs no display.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "system/text_columns.h"

struct RecordRequest {
    std::string out;
    double seconds = 10;
    std::optional<int> fps;  // none: one frame per tick of the stored Interval
    int width = 0;           // 0 x 0: the display the viewer would show
    int height = 0;
    bool rain = false;
    bool gray = false;
    bool force = false;
    std::vector<std::pair<int, int>> drops;
    std::optional<std::uint32_t> seed;
    std::optional<std::int32_t> decay, ripRad, disturb, refract;
    std::string picture;  // empty: the stored one
};

// The longest clip asked for.
inline constexpr double kMaxClipSeconds = 3600;

// True when the arguments ask for a recording (a --record before any "--").
bool AsksForRecording(std::span<const std::string> arguments);
// The request, or nothing and the problem for a usage error.
std::optional<RecordRequest> ReadRecordCommandLine(std::span<const std::string> arguments,
                                                   bool takesPicture, std::string& problem);
// The rows of the usage that tell of recording.
std::vector<TextRow> RecordUsageRows();
