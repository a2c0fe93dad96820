// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/av_handles.h"

#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace qms::movies::av {

// Once: movies are opened on several threads at a time (a videos drive's check).
void quietLogging() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace qms::movies::av
