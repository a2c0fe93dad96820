// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace qms::host {

namespace {
std::atomic<int> pending{0};
std::atomic<bool> taken{false};
// A pipe that gets a byte for each signal, made on first use.
std::atomic<int> noticeRead{-1}, noticeWrite{-1};

void makeNoticePipe() {
    if (noticeRead.load() >= 0) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    noticeWrite.store(fds[1]);
    noticeRead.store(fds[0]);
}

extern "C" void onSignal(int sig) {
    // The first signal is kept; later ones change nothing.
    int none = 0;
    pending.compare_exchange_strong(none, sig);
    const int saved = errno;
    if (const int fd = noticeWrite.load(); fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = write(fd, &byte, 1);
    }
    errno = saved;
}
extern "C" void onBrokenPipe(int) {}
}  // namespace

void installShutdownSignals() {
    makeNoticePipe();
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // Until the program takes up the signal, a second one ends the process at
    // once, should the program not come back to its message loop.
    sa.sa_flags = taken.load() ? 0 : SA_RESETHAND;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

void ignoreBrokenPipes() {
    // A write to a pipe whose reader went away fails with EPIPE instead of
    // ending the process. A handler that does nothing, rather than SIG_IGN,
    // so that programs started from here get the default back.
    struct sigaction sa {};
    sa.sa_handler = onBrokenPipe;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &sa, nullptr);
}

int shutdownSignalFd() {
    makeNoticePipe();
    return noticeRead.load();
}

int pendingShutdownSignal() {
    int sig = pending.load();
    // Taken up: the shutdown runs its clean-ups to the end, and it waits for
    // nothing that a further signal could hurry, so that one cannot cut it short.
    if (sig && !taken.exchange(true)) installShutdownSignals();
    return sig;
}

std::optional<InputEvent> pendingShutdownEvent() {
    int sig = pendingShutdownSignal();
    if (!sig) return std::nullopt;
    InputEvent e;
    e.kind = InputEvent::Kind::Shutdown;
    e.signal = sig;
    return e;
}

void endBySignal(int sig) {
    fflush(nullptr);
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    // Not reached for the signals that end a run; for any other, the status
    // a shell would have shown.
    _exit(128 + sig);
}

}  // namespace qms::host
