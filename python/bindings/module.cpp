// The compiled part of the Python module `zantrel`: the model and the studies library seen
// from Python. It translates; the Python layer (zantrel/__init__.py) gives the API its shape.
#include <pybind11/pybind11.h>

#include "invasion_binding.hpp"
#include "model_settings.hpp"
#include "output_lock.hpp"
#include "run_binding.hpp"
#include "sensitivity_binding.hpp"
#include "study_binding.hpp"
#include "study_error.hpp"
#include "text_fields.hpp"
#include "usage_error.hpp"
#include "version.hpp"

PYBIND11_MODULE(_zantrel, module) {
  namespace py = pybind11;
  module.doc() = "The compiled part of zantrel: runs and studies of the model.";
  module.attr("__version__") = zantrel::Version();
  // Bad input of any kind (a setting, a grid, an experiment file, a study CSV) is a ValueError
  // with the message the command line prints.
  // Every message passes through the one helper the command line and the page use too.
  py::register_exception_translator([](std::exception_ptr error) {
    const auto raise = [](PyObject* type, const char* message) {
      PyErr_SetString(type, zantrel::studies::MessageText(message).c_str());
    };
    try {
      if (error) std::rethrow_exception(error);
    } catch (const zantrel::studies::StudyError& bad) {
      raise(PyExc_ValueError, bad.what());
    } catch (const zantrel::SettingError& bad) {
      raise(PyExc_ValueError, bad.what());
    } catch (const zantrel::OutputBusy& busy) {
      // The output's lock is held elsewhere: taking it would have to wait.
      raise(PyExc_BlockingIOError, busy.what());
    } catch (const zantrel::outputs::UsageError& bad) {
      raise(PyExc_ValueError, bad.what());  // a study's output that cannot be written
    } catch (const py::builtin_exception&) {
      throw;  // pybind11's own, which it raises as they are
    } catch (const std::runtime_error& failed) {
      raise(PyExc_RuntimeError, failed.what());
    }
  });
  module.def(
      "message_text",
      [](const py::bytes& text) { return zantrel::studies::MessageText(std::string(text)); },
      py::arg("text"), "A message's text as every front end shows it (see MessageText).");
  zantrel::python::AddRunFunctions(module);
  zantrel::python::AddStudyFunctions(module);
  zantrel::python::AddInvasionFunctions(module);
  zantrel::python::AddSensitivityFunctions(module);
}
