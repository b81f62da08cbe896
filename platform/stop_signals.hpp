#pragma once

#include <memory>
#include <vector>

namespace zantrel {

// The signals by which a user or the system asks a command to stop: SIGINT, SIGTERM and SIGHUP;
// on Windows SIGINT (Ctrl-C), SIGTERM and SIGBREAK (Ctrl-Break).
const std::vector<int>& StopSignals();
// The stop signals and those that end a program writing into a closed pipe or past a file size
// limit (SIGPIPE, SIGXFSZ), after which no temporary file may be left behind.
const std::vector<int>& EndingSignals();
// The name after "SIG": "INT", "TERM", "HUP", "BREAK".
const char* SignalName(int signal);

// `handler` on each of `signals` for as long as the object lives; the handlers before are put
// back after. A signal that the caller has the program ignore (nohup, a background job) stays
// ignored. While the handler runs, the other signals of the list are held back.
class SignalHandlers {
 public:
  SignalHandlers(const std::vector<int>& signals, void (*handler)(int));
  ~SignalHandlers();
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

  // Puts the handlers before back now.
  void Restore();
  // The same from a signal handler of the list: the handlers before are set again, and this
  // object changes nothing of its own.
  void PutBack() const;

 private:
  struct Saved;
  std::vector<Saved> saved_;
};

// Ends the program as `signal` ends it by default, so that its caller sees that signal: the
// default action, and the signal raised again.
void RaiseAsDefault(int signal);

// Holds the signals back for as long as the object lives, on the calling thread (where signals
// run on a thread of their own, as on Windows, nothing is held).
class SignalsHeld {
 public:
  explicit SignalsHeld(const std::vector<int>& signals);
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  struct Mask;
  std::unique_ptr<Mask> previous_;
};

}  // namespace zantrel
