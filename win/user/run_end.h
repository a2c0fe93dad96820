// How a run that the host ended (a signal, the end of a headless script)
// reaches the program's exit status: the loops unwind to the entry, which
// returns as usual, and the caller of the entry asks for the status here.
#pragma once
#include <optional>

namespace qms::win::user {

// The exit status of the run once the host has ended it, else nothing.
std::optional<int> hostEndedRun();

}  // namespace qms::win::user
