#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <functional>

namespace zantrel::python {

// Lets Python's own signal handlers run while C++ works without the GIL: Ctrl-C raises
// KeyboardInterrupt in the thread that waits, so the work is asked to stop and the exception is
// kept to be raised as it is once the work has ended. Also where the caller's Python code (a
// progress bar, a function called at every round) is called, since it runs under the same GIL.
// Poll may be called from any thread: only the first exception is kept, and from then on every
// Poll says stop.
class PythonSignals {
 public:
  // With the GIL released. Runs the signal handlers and `call` (which may be empty) under the
  // GIL, unless an exception is already kept. False once one is kept.
  bool Poll(const std::function<void()>& call = {});
  // Poll, at most once every `interval`; from one thread only.
  bool PollEvery(std::chrono::milliseconds interval, const std::function<void()>& call = {});
  bool Raised() const { return raised_.load(); }
  // With the GIL held: raises the kept exception, if any.
  void RaiseKept();
  // With the GIL held: the kept exception as an exception object with its traceback, and none
  // kept any more; None when none was kept.
  pybind11::object TakeKept();

 private:
  std::atomic<bool> raised_{false};
  pybind11::object type_, value_, trace_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace zantrel::python
