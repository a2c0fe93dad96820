// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGINT and SIGHUP end a run as a system shutdown would: the
// handler only records the signal; the hosts turn it into a Shutdown event.
#pragma once
#include <optional>

#include "host/host.h"

namespace qms::host {

void installShutdownSignals();
// SIGPIPE no longer ends the process: writes to a closed pipe just fail.
void ignoreBrokenPipes();
// A descriptor that becomes readable when a shutdown signal comes (-1 when
// none can be made), for a host that waits on descriptors instead of
// looking for the signal every so often. Reading it is the caller's part.
int shutdownSignalFd();
// The signal that asked for the end, or 0.
int pendingShutdownSignal();
// The Shutdown event of that signal, if one came.
std::optional<InputEvent> pendingShutdownEvent();
// Ends the process by `sig` with its default action, as a process that
// has no handler for it ends: for those who sent it, the signal worked (a
// shell still sees 128 + sig). Output still buffered is written first.
[[noreturn]] void endBySignal(int sig);

}  // namespace qms::host
