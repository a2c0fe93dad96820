/*
 * Silences FFmpeg's log output for the whole process.
 */
#include "movies/av_handles.h"

extern "C" {
#include <libavutil/log.h>
}

namespace qms::movies::av {

void quietLogging() { av_log_set_level(AV_LOG_QUIET); }

}  // namespace qms::movies::av
