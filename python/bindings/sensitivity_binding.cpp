/*
 * Turns a sensitivity request from Python into a dict of indices, whether the studies arrive as
 * CSV texts or as file paths. Both entry points fill a SensitivityRequest and pair it with a
 * StudyInputs that resolves its names to streams, then share one function that computes the result
 * and converts it. The inputs object is a local of the entry point, so its streams last through
 * the computation.
 */
#include "sensitivity_binding.hpp"

#include <pybind11/stl.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sensitivity_study.hpp"
#include "study_error.hpp"
#include "study_files.hpp"
#include "text_fields.hpp"

namespace zantrel::python {

namespace py = pybind11;
using namespace zantrel::studies;

namespace {

// The study's texts, by the names the messages give them.
class TextInputs : public StudyInputs {
 public:
  void Add(const std::string& name, const std::string& text) {
    // Add every text before the first Open: growing the vector moves its streams, which would
    // invalidate those already handed out.
    streams_.emplace_back(name, std::istringstream(text));
  }
  // The second argument, which StudyFileInputs puts in its refusals, is ignored here because a
  // text has no file to refuse.
  Opened Open(const std::string& name, const std::string&) override {
    for (auto& [known, stream] : streams_) {
      if (known == name) return {stream, name};
    }
    throw StudyError("no input \"" + name + "\"");
  }

 private:
  std::vector<std::pair<std::string, std::istringstream>> streams_;
};

// The indices of a request over its inputs, as the Python layer gets them.
py::dict SensitivityAnswer(SensitivityRequest request, StudyInputs& inputs) {
  request.Names = {"outcomes=", "trajectories=", "measures=True"};
  SensitivityResult result;
  {
    // The inputs and the request are plain C++ values by now, so other Python threads can run
    // meanwhile. If the computation throws, unwinding this block takes the GIL back before
    // pybind11 raises the Python exception.
    py::gil_scoped_release release;
    result = SensitivityOf(request, inputs);
  }
  py::list rows;
  for (const OutcomeSensitivity& outcome : result.Outcomes) {
    // One row per outcome and setting: 2 outcomes over 3 settings give 6 rows, the first 3 for the
    // first outcome. The outcome's variance is repeated in each of its rows.
    for (std::size_t i = 0; i < result.Settings.size(); ++i) {
      const SettingIndices& s = outcome.Indices.Settings[i];
      py::dict row;
      row["outcome"] = outcome.Outcome;
      row["setting"] = result.Settings[i];
      row["first"] = s.First.Value;
      row["first_low"] = s.First.Low;
      row["first_high"] = s.First.High;
      row["total"] = s.Total.Value;
      row["total_low"] = s.Total.Low;
      row["total_high"] = s.Total.High;
      row["variance"] = outcome.Indices.Variance;
      rows.append(row);
    }
  }
  py::dict answer;
  answer["rows"] = rows;
  answer["settings"] = result.Settings;
  answer["constant"] = result.Constant;
  answer["base_points"] = result.BasePoints;
  answer["points"] = result.Points;
  answer["runs"] = result.Runs;
  answer["table"] = SensitivityTableText(result);
  answer["csv"] = SensitivityCsvText(result);
  py::list problems;
  for (const std::string& problem : result.CoverageProblems) problems.append(MessageText(problem));
  answer["problems"] = problems;
  return answer;
}

// A Study's own CSV texts, by the names the messages give them.
py::dict SensitivityOfTexts(const std::vector<std::pair<std::string, std::string>>& studies,
                            const std::optional<std::pair<std::string, std::string>>& trajectories,
                            const std::vector<std::string>& outcomes) {
  TextInputs inputs;
  SensitivityRequest request;
  for (const auto& [name, text] : studies) {
    inputs.Add(name, text);
    // The name stands in for a path, and must equal the one given to Add for Open to find the
    // text.
    request.StudyPaths.push_back(name);
  }
  if (trajectories) {
    inputs.Add(trajectories->first, trajectories->second);
    request.TrajectoriesPath = trajectories->first;
  }
  request.Outcomes = outcomes;
  return SensitivityAnswer(request, inputs);
}

// Study CSVs by their paths (the file system's bytes), read as they stream: regular files only,
// so that a FIFO is never waited on and a device never read without end.
py::dict SensitivityOfFiles(const std::vector<std::string>& paths,
                            const std::optional<std::string>& trajectories,
                            const std::vector<std::string>& outcomes) {
  // Nothing is opened while the request is filled; a path is checked when Open is called for it.
  StudyFileInputs inputs;
  SensitivityRequest request;
  request.StudyPaths = paths;
  if (trajectories) request.TrajectoriesPath = *trajectories;
  request.Outcomes = outcomes;
  return SensitivityAnswer(request, inputs);
}

}  // namespace

void AddSensitivityFunctions(py::module_& module) {
  // No argument has a default, so the caller passes trajectories=None when there are none.
  module.def("sensitivity", &SensitivityOfTexts, py::arg("studies"), py::arg("trajectories"),
             py::arg("outcomes"),
             "The Sobol indices of a Saltelli design's study from its CSV texts, as rows, the "
             "table and the CSV that the command line writes.");
  // pybind11 copies bytes into std::string unchanged, so a path need not be valid UTF-8.
  module.def("sensitivity_files", &SensitivityOfFiles, py::arg("paths"), py::arg("trajectories"),
             py::arg("outcomes"),
             "The same from the study CSVs (and trajectory CSV) at these paths, as bytes.");
}

}  // namespace zantrel::python
