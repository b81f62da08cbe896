#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <functional>

namespace zantrel::python {

// Lets Python's own signal handlers run while C++ works without the GIL: Ctrl-C raises
// KeyboardInterrupt in the thread that waits, so the work is asked to stop and the exception is
// kept to be raised as it is once the work has ended. Also where the caller's Python code (a
// progress bar) is called, since it runs under the same GIL.
class PythonSignals {
 public:
  // With the GIL released. Runs the signal handlers and `call` (which may be empty) under the
  // GIL, unless an exception is already kept. False once one is kept.
  bool Poll(const std::function<void()>& call = {});
  // Poll, at most once every `interval`.
  bool PollEvery(std::chrono::milliseconds interval, const std::function<void()>& call = {});
  bool Raised() const { return raised_; }
  // With the GIL held: raises the kept exception, if any.
  void RaiseKept();

 private:
  bool raised_ = false;
  pybind11::object type_, value_, trace_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace zantrel::python
