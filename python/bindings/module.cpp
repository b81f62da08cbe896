// The compiled part of the Python module `zantrel`: the model and the studies library seen
// from Python. It translates; the Python layer (zantrel/__init__.py) gives the API its shape.
#include <pybind11/pybind11.h>

#include <cstring>

#include "model_settings.hpp"
#include "run_binding.hpp"
#include "study_binding.hpp"
#include "study_error.hpp"
#include "version.hpp"

namespace {

// A message as Python text: the bytes of a file name that are no UTF-8 show as \xNN escapes
// rather than making the message itself fail.
void RaiseValueError(const char* message) {
  PyObject* text = PyUnicode_DecodeUTF8(message, static_cast<Py_ssize_t>(std::strlen(message)),
                                        "backslashreplace");
  if (text == nullptr) return;  // the decoding's own error stands
  PyErr_SetObject(PyExc_ValueError, text);
  Py_DECREF(text);
}

}  // namespace

PYBIND11_MODULE(_zantrel, module) {
  namespace py = pybind11;
  module.doc() = "The compiled part of zantrel: runs and studies of the model.";
  module.attr("__version__") = ZANTREL_VERSION;
  // Bad input of any kind (a setting, a grid, an experiment file, a study CSV) is a ValueError
  // with the message the command line prints.
  py::register_exception_translator([](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const zantrel::studies::StudyError& bad) {
      RaiseValueError(bad.what());
    } catch (const zantrel::SettingError& bad) {
      RaiseValueError(bad.what());
    }
  });
  zantrel::python::AddRunFunctions(module);
  zantrel::python::AddStudyFunctions(module);
}
