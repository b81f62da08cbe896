#pragma once

#include <pybind11/pybind11.h>

namespace zantrel::python {

// invasion() and what read_study() shows of an invasion study: the design of the study, which
// runs as a sweep, and its tables from its rows.
void AddInvasionFunctions(pybind11::module_& module);

}  // namespace zantrel::python
