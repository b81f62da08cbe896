#include "python_signals.hpp"

namespace zantrel::python {

namespace py = pybind11;

bool PythonSignals::Poll(const std::function<void()>& call) {
  if (raised_) return false;
  py::gil_scoped_acquire gil;
  if (raised_) return false;  // kept by another thread while this one waited for the GIL
  try {
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    if (call) call();
  } catch (py::error_already_set& error) {
    // Kept as Python objects, so that the exception is raised again exactly as it was raised.
    raised_ = true;
    type_ = error.type();
    value_ = error.value();
    trace_ = error.trace();
  }
  return !raised_;
}

bool PythonSignals::PollEvery(std::chrono::milliseconds interval,
                              const std::function<void()>& call) {
  if (raised_) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < interval) return true;
  // Stamped before the poll, so the interval counts from the start of one poll to the next.
  last_ = now;
  return Poll(call);
}

void PythonSignals::RaiseKept() {
  if (!raised_) return;
  raised_ = false;
  // PyErr_Restore takes over the three references, so release() must give them up.
  PyErr_Restore(type_.release().ptr(), value_.release().ptr(), trace_.release().ptr());
  throw py::error_already_set();
}

py::object PythonSignals::TakeKept() {
  if (!raised_) return py::none();
  raised_ = false;
  PyObject* type = type_.release().ptr();
  PyObject* value = value_.release().ptr();
  PyObject* trace = trace_.release().ptr();
  PyErr_NormalizeException(&type, &value, &trace);
  if (trace != nullptr) PyException_SetTraceback(value, trace);
  Py_XDECREF(type);
  Py_XDECREF(trace);
  return py::reinterpret_steal<py::object>(value);
}

}  // namespace zantrel::python
