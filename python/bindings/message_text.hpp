#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace zantrel::python {

// A message as Python text: the bytes of a file name that are no UTF-8 show as \xNN escapes
// rather than making the message itself fail.
inline pybind11::str MessageText(const std::string& message) {
  PyObject* text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()),
                                        "backslashreplace");
  if (text == nullptr) throw pybind11::error_already_set();
  return pybind11::reinterpret_steal<pybind11::str>(text);
}

}  // namespace zantrel::python
