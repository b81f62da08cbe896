#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "model_settings.hpp"
#include "round_view.hpp"

namespace zantrel::python {

// What a round's view holds, for Python: the round, its iterations, and read-only copies of its
// arrays (the view's own are valid only during the call, and the caller may keep what it gets),
// in the order of zantrel.RoundView's fields. With the GIL held.
pybind11::tuple RoundFields(const RoundView& view);

// Every setting of a run as its text (SettingText), with its scenario (or explicit start) and
// round limit: what the Python layer turns into typed values.
pybind11::dict SettingTexts(const ModelSettings& settings);

}  // namespace zantrel::python
