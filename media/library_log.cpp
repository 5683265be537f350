// The level of FFmpeg's log, set once for the process.
#include "media/library_log.h"

extern "C" {
#include <libavutil/log.h>
}

void QuietLibraryLog() {
    av_log_set_level(AV_LOG_ERROR);
}
