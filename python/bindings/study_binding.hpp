#pragma once

#include <pybind11/pybind11.h>

namespace zantrel::python {

// batch(), sweep() and read_study(): studies through the studies library.
void AddStudyFunctions(pybind11::module_& module);

}  // namespace zantrel::python
