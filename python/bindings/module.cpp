// The compiled part of the Python module `zantrel`: the model and the studies library seen
// from Python. It translates; the Python layer (zantrel/__init__.py) gives the API its shape.
#include <pybind11/pybind11.h>

#include "arguments.hpp"
#include "model_settings.hpp"
#include "output_lock.hpp"
#include "run_binding.hpp"
#include "sensitivity_binding.hpp"
#include "study_binding.hpp"
#include "study_error.hpp"
#include "version.hpp"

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
      PyErr_SetString(PyExc_ValueError, bad.what());
    } catch (const zantrel::SettingError& bad) {
      PyErr_SetString(PyExc_ValueError, bad.what());
    } catch (const zantrel::OutputBusy& busy) {
      // The output's lock is held elsewhere: taking it would have to wait.
      PyErr_SetString(PyExc_BlockingIOError, busy.what());
    } catch (const zantrel::cli::UsageError& bad) {
      PyErr_SetString(PyExc_ValueError, bad.what());  // a study's output that cannot be written
    }
  });
  zantrel::python::AddRunFunctions(module);
  zantrel::python::AddStudyFunctions(module);
  zantrel::python::AddSensitivityFunctions(module);
}
