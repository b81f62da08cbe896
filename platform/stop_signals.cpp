/*
 * Installs one handler for a list of signals, remembers in saved_ what it replaced, and puts that
 * back on request or on destruction. Signals found ignored are left ignored and do not enter
 * saved_. SignalsHeld puts off signals for a scope on POSIX and does nothing on Windows.
 */
#include "stop_signals.hpp"

#include <csignal>
#ifndef _WIN32
#include <signal.h>
#endif

namespace zantrel {

const std::vector<int>& StopSignals() {
#ifdef _WIN32
  static const std::vector<int> signals = {SIGINT, SIGTERM, SIGBREAK};
#else
  static const std::vector<int> signals = {SIGINT, SIGTERM, SIGHUP};
#endif
  return signals;
}

const std::vector<int>& EndingSignals() {
#ifdef _WIN32
  static const std::vector<int> signals = StopSignals();
#else
  static const std::vector<int> signals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};
#endif
  return signals;
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "INT";
    case SIGTERM:
      return "TERM";
#ifdef _WIN32
    case SIGBREAK:
      return "BREAK";
#else
    case SIGHUP:
      return "HUP";
    case SIGPIPE:
      return "PIPE";
    case SIGXFSZ:
      return "XFSZ";
#endif
    default:
      return "?";
  }
}

#ifdef _WIN32

// The C runtime's signal(): SIGINT and SIGBREAK come from the console on a thread of their own.
struct SignalHandlers::Saved {
  int Signal;
  void (*Handler)(int);
};

SignalHandlers::SignalHandlers(const std::vector<int>& signals, void (*handler)(int)) {
  for (const int signal : signals) {
    void (*previous)(int) = std::signal(signal, handler);
    // signal() cannot ask without setting, so an ignored signal is set back to ignored afterwards;
    // on SIG_ERR nothing was installed.
    if (previous == SIG_IGN || previous == SIG_ERR) {
      if (previous == SIG_IGN) std::signal(signal, SIG_IGN);
      continue;
    }
    saved_.push_back({signal, previous});
  }
}

void SignalHandlers::PutBack() const {
  for (const Saved& saved : saved_) std::signal(saved.Signal, saved.Handler);
}

void RaiseAsDefault(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

struct SignalsHeld::Mask {};
SignalsHeld::SignalsHeld(const std::vector<int>&) {}
SignalsHeld::~SignalsHeld() = default;

#else

struct SignalHandlers::Saved {
  int Signal;
  struct sigaction Action;
};

SignalHandlers::SignalHandlers(const std::vector<int>& signals, void (*handler)(int)) {
  for (const int signal : signals) {
    Saved saved{signal, {}};
    sigaction(signal, nullptr, &saved.Action);
    // A signal ignored from outside, as nohup does with SIGHUP, stays ignored.
    if (saved.Action.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // The whole list is blocked in the handling thread while the handler runs, so a SIGTERM there
    // during SIGINT waits for the return.
    for (const int other : signals) sigaddset(&action.sa_mask, other);
    sigaction(signal, &action, nullptr);
    saved_.push_back(saved);
  }
}

void SignalHandlers::PutBack() const {
  for (const Saved& saved : saved_) sigaction(saved.Signal, &saved.Action, nullptr);
}

void RaiseAsDefault(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  // Raised inside the signal's own handler, where it is normally blocked, it takes effect only
  // once the handler returns.
  raise(signal);
}

struct SignalsHeld::Mask {
  sigset_t Set;
};

SignalsHeld::SignalsHeld(const std::vector<int>& signals) : previous_(std::make_unique<Mask>()) {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : signals) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &previous_->Set);
}

SignalsHeld::~SignalsHeld() {
  // Setting the saved mask, rather than unblocking the list, keeps blocked what was blocked
  // before; it has to run on the thread that made the hold.
  pthread_sigmask(SIG_SETMASK, &previous_->Set, nullptr);
}

#endif

void SignalHandlers::Restore() {
  PutBack();
  // Emptied so that a second call, such as the destructor's, does not undo handlers set since.
  saved_.clear();
}

SignalHandlers::~SignalHandlers() {
  Restore();
}

}  // namespace zantrel
