#include "host/signals.h"

#include <atomic>
#include <csignal>

namespace qms::host {

namespace {
std::atomic<int> pending{0};

extern "C" void onSignal(int sig) { pending.store(sig); }
}  // namespace

void installShutdownSignals() {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int pendingShutdownSignal() { return pending.load(); }

}  // namespace qms::host
