// kopa-host stopped by a signal leaves nothing of its own behind: Ctrl-C (SIGINT), SIGTERM
// and a terminal that hangs up (SIGHUP) end the converter it started and remove its private
// folder, and then end kopa-host as the signal would have. A console that goes away (SIGPIPE,
// as through "| head") does not end the run: the program is written all the same, and the
// status is the run's.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <string>

namespace kopa::tools {

// Installs the handlers; once, before anything is made.
void CleanUpOnSignals();

// The folder a signal removes, with all it holds, for as long as this lives; one at a time.
// `folder` is absolute: the linked converter changes the current folder.
class RemovedOnSignal {
  public:
    explicit RemovedOnSignal(const std::string& folder);
    ~RemovedOnSignal();
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
};

// The signals held back for as long as this lives, so that what the handler needs to know
// (a folder just made, a process just started or just ended) is complete when it runs.
class SignalsHeld {
  public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t previous_;
};

// The converter process that a signal ends and waits for; 0 for none.
void SetProcessEndedOnSignal(pid_t process);

// In a child process before it runs another program: the signals as that program expects
// them (default actions, none held back).
void RestoreSignalsInChild();

}  // namespace kopa::tools
