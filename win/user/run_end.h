// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the program's task, after its entry has returned: a run that
// the host ended (a signal, the end of a headless script) has unwound to
// there through the quit message, its windows still standing.
#pragma once
#include <optional>

namespace qms::win::user {

// Destroys the windows that the program left, as the system does when a
// task ends, so that their clean-ups run; no window opens meanwhile. Returns
// the exit status that the host gave the run when it ended it, else nothing.
std::optional<int> endTask();

}  // namespace qms::win::user
