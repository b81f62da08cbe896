/*
 * Copies a round's view and a run's settings into Python objects: RoundFields gives a tuple whose
 * arrays come from ReadOnly, SettingTexts a dict keyed by setting name.
 */
#include "round_fields.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace zantrel::python {

namespace py = pybind11;

namespace {

template <class Number, class Source>
py::array_t<Number> ReadOnly(const Source* values, std::size_t count) {
  py::array_t<Number> array(static_cast<py::ssize_t>(count));
  std::copy(values, values + count, array.mutable_data());
  // This must follow the copy, because mutable_data throws on an array that is not writeable.
  array.attr("flags").attr("writeable") = false;
  return array;
}

}  // namespace

py::tuple RoundFields(const RoundView& view) {
  const auto agents = static_cast<std::size_t>(view.Agents);
  // The arrays count from 1, so each copy skips element 0: with 3 agents, elements 1 to 3 become 0
  // to 2 in Python.
  return py::make_tuple(view.Round, view.Iterations,
                        ReadOnly<std::int32_t>(view.PlayedStrategy.data() + 1, agents),
                        ReadOnly<std::int32_t>(view.Strategy.data() + 1, agents),
                        ReadOnly<double>(view.Payoff.data() + 1, agents),
                        ReadOnly<double>(view.Given.data() + 1, agents),
                        ReadOnly<std::int8_t>(view.StandingLevel.data() + 1, agents),
                        ReadOnly<std::int32_t>(&(*view.StrategyCount)[1], StrategyTotal),
                        ReadOnly<std::int32_t>(&(*view.GroupCount)[1], GroupTotal));
}

py::dict SettingTexts(const ModelSettings& settings) {
  py::dict texts;
  texts["scenario"] = settings.Start.Text();
  texts["round_limit"] = settings.RoundLimit;
  // A name added to SettingNames appears here by itself.
  for (const std::string_view name : SettingNames) {
    texts[py::str(std::string(name))] = SettingText(settings, name);
  }
  return texts;
}

}  // namespace zantrel::python
