#pragma once

#include <pybind11/pybind11.h>

namespace zantrel::python {

// run(), the settings as the command line takes them, and a run's CSV.
void AddRunFunctions(pybind11::module_& module);

}  // namespace zantrel::python
