#include "host/signals.h"

#include <atomic>
#include <csignal>

namespace qms::host {

namespace {
std::atomic<int> pending{0};
std::atomic<bool> taken{false};

extern "C" void onSignal(int sig) {
    // The first signal is kept; later ones change nothing.
    int none = 0;
    pending.compare_exchange_strong(none, sig);
}

void handleShutdownSignals(int flags) {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}
}  // namespace

// Until the program takes up a signal, a second one ends the process at once,
// should the program not come back to its message loop. Once taken, the
// shutdown runs its clean-ups to the end: a further signal cannot cut them
// short, and the shutdown waits for nothing that it could hurry.
void installShutdownSignals() { handleShutdownSignals(SA_RESETHAND); }

int pendingShutdownSignal() {
    int sig = pending.load();
    if (sig && !taken.exchange(true)) handleShutdownSignals(0);
    return sig;
}

}  // namespace qms::host
