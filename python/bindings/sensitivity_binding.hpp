#pragma once

#include <pybind11/pybind11.h>

namespace zantrel::python {

// `sensitivity`: the Sobol indices of a Saltelli design's study, from its CSV texts.
void AddSensitivityFunctions(pybind11::module_& module);

}  // namespace zantrel::python
