#pragma once

#include <string>
#include <utility>
#include <vector>

#include "study_request.hpp"
#include "study_session.hpp"

namespace zantrel::studies {

// Where a study came from, as its front end knows it.
struct StudyProvenance {
  std::string Program;               // "zantrel-cli", or the Python module
  std::string Version;               // the project's version, with its commit where known
  std::vector<std::string> Command;  // the command line, word for word; empty for Python
  std::string Call;                  // the Python call; empty for the command line
  std::vector<std::pair<std::string, std::string>> Platform;  // what the front end ran on
};

// The files a study writes, as the description names them (their names, not their paths: the
// description lies beside them).
struct StudyFiles {
  std::string Rows;
  std::string Trajectories;  // empty without
};

// The description a study writes beside its CSV, a Tabular Data Package descriptor
// (https://specs.frictionlessdata.io/tabular-data-package/): the CSV and the trajectories as
// its resources, each column with its type and meaning, and under "zantrel" how the study was
// made: the version, the command or call, the experiment file's text, the study itself (kind,
// runs, first seed and seeds rule, order, settings, varied settings or design with its kind,
// size, ranges and seed, an invasion's strategies), the experiment file that makes the same
// study again ("experiment"), the part of it that a resume must find the same ("resume"), the
// versions that wrote its rows and the platform. `versions` lists those that wrote rows before
// this start, oldest first; this one is added when it differs from the last.
std::string StudyDescriptionText(const StudyRequest& request, const RequestedStudy& study,
                                 const StudySession& session, const StudyProvenance& provenance,
                                 const StudyFiles& files, std::vector<std::string> versions = {});

// The experiment file (TOML) that makes the study again with the seed `seed`: the same rows,
// byte for byte.
std::string ExperimentTextOf(const RequestedStudy& study, std::uint64_t seed);

// What a resumed study must have in common with the one whose description it finds: everything
// but the runs and the values of a grid, which may grow. One line of text.
std::string ResumeKeyOf(const RequestedStudy& study, std::uint64_t seed);

}  // namespace zantrel::studies
