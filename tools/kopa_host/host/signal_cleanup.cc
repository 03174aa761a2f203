#include "kopa_host/host/signal_cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kopa::tools {

namespace {

// The signals that end kopa-host after the clean-up.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A handler has no object to reach: what it removes and ends lives here, written only while
// the signals are held back.
char removedFolder[PATH_MAX] = "";
volatile pid_t endedProcess = 0;

// The private folder nests only as deep as the names of a run climb with "..".
constexpr int kFolderDepthLimit = 64;

// Calls a handler may make: unlinkat, openat, close, and getdents64, the system call under
// readdir without its allocation.
void RemoveTree(int parent, const char* name, int depth) {
    if (unlinkat(parent, name, 0) == 0 || depth > kFolderDepthLimit) return;
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    alignas(dirent64) char entries[1024];
    for (;;) {
        const ssize_t got = getdents64(folder, entries, sizeof entries);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            RemoveTree(folder, entry->d_name, depth + 1);
        }
    }
    close(folder);
    unlinkat(parent, name, AT_REMOVEDIR);
}

void EndCleanly(int signalNumber) {
    const int savedError = errno;
    const pid_t process = endedProcess;
    if (process > 0) {
        kill(process, SIGKILL);
        while (waitpid(process, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (removedFolder[0] != '\0') RemoveTree(AT_FDCWD, removedFolder, 0);
    // The action is the default again (SA_RESETHAND), and the signal is held back until the
    // handler returns: then it ends the process as it would have without kopa-host's handler.
    raise(signalNumber);
    errno = savedError;
}

sigset_t EndingSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signalNumber : kEndingSignals) sigaddset(&signals, signalNumber);
    return signals;
}

}  // namespace

void CleanUpOnSignals() {
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = EndCleanly;
    action.sa_mask = EndingSignals();
    action.sa_flags = SA_RESETHAND;
    for (const int signalNumber : kEndingSignals) {
        struct sigaction previous {};
        // A signal ignored by whoever started kopa-host (nohup) stays ignored.
        if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(signalNumber, &action, nullptr);
    }
}

RemovedOnSignal::RemovedOnSignal(const std::string& folder) {
    SignalsHeld held;
    if (folder.size() < sizeof removedFolder) {
        std::memcpy(removedFolder, folder.c_str(), folder.size() + 1);
    }
}

RemovedOnSignal::~RemovedOnSignal() {
    SignalsHeld held;
    removedFolder[0] = '\0';
}

SignalsHeld::SignalsHeld() {
    const sigset_t signals = EndingSignals();
    sigprocmask(SIG_BLOCK, &signals, &previous_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void SetProcessEndedOnSignal(pid_t process) {
    SignalsHeld held;
    endedProcess = process;
}

void RestoreSignalsInChild() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kEndingSignals) {
        struct sigaction previous {};
        if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(signalNumber, &action, nullptr);
    }
    sigaction(SIGPIPE, &action, nullptr);
    const sigset_t none = [] {
        sigset_t signals;
        sigemptyset(&signals);
        return signals;
    }();
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace kopa::tools
