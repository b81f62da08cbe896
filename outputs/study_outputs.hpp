#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output_file.hpp"
#include "study_description.hpp"
#include "study_request.hpp"
#include "study_session.hpp"

namespace zantrel::outputs {

using studies::StudySession;

// The files a study writes as it goes, and the words that name them in messages: the command
// line's options, or the keyword arguments of another front end.
struct StudyOutputNames {
  std::string Rows;          // the study CSV; none when empty
  std::string Trajectories;  // the trajectory CSV; none when empty
  std::string RowsOption = "--output";
  std::string TrajectoriesOption = "--trajectories";
  std::string ResumeOption = "--resume";
  // What the study reads (an experiment file), which no output may replace.
  std::vector<NamedPath> Inputs = {};
  // When not empty, an output that holds something is refused unless the study resumes it, and
  // this says what to do instead; when empty, it is replaced, as the command line replaces it.
  std::string KeepExisting = {};
};

// The description written beside a study's CSV (StudyDescriptionText), at PATH.json for the CSV
// PATH, where that CSV is a file: what the front end knows of the study and of where it ran.
struct StudyDescriber {
  const studies::StudyRequest* Request = nullptr;
  const studies::RequestedStudy* Study = nullptr;
  studies::StudyProvenance Provenance;
};

// The description's path for a study's CSV: PATH.json.
std::string DescriptionPath(const std::string& rows);

// The files that `request` names, in its words, with its experiment file among what no output
// may replace.
StudyOutputNames OutputNamesOf(const studies::StudyRequest& request);

// A study's rows and trajectories written into their files row by row, each flushed as soon as
// it is written, so that a study cut short keeps every run it finished in order; and, to resume,
// what an earlier start of the same study left in them. Every front end that writes a study's
// files goes through this, so that they are the same files and resume the same way.
class StudyOutputs {
 public:
  // Checks the paths (two names for one file, a folder, a missing folder; to resume, anything
  // but a regular file, and the caller has made sure that there are rows to resume) and opens
  // and locks the files (OutputLock), so that another writer of one is refused with OutputBusy
  // before anything is read or written. With `resume`,
  // reads what the files hold into `session` (see StudySession::Resume), checking every row against
  // the study; `seed` is the first seed when given. Throws UsageError or StudyError; nothing is
  // written yet.
  //
  // With `describer`, the study's description goes beside its CSV when that is a file: written
  // whole with the first row (beside its name and renamed into place), and to resume, checked
  // first: a description of another study is refused, one of an older start kept in its list of
  // the versions that wrote rows.
  StudyOutputs(const StudyOutputNames& names, StudySession& session, bool resume,
               std::optional<std::uint64_t> seed, std::optional<StudyDescriber> describer = {});
  ~StudyOutputs();
  StudyOutputs(const StudyOutputs&) = delete;
  StudyOutputs& operator=(const StudyOutputs&) = delete;

  // The bytes of each file kept from the earlier start (0: written afresh).
  std::uint64_t RowsKept() const { return rowsKeep_; }
  std::uint64_t TrajectoriesKept() const { return trajectoriesKeep_; }
  // The first seed that the resumed rows hold, if any.
  std::optional<std::uint64_t> ResumedSeed() const { return resumedSeed_; }
  // What the study leaves out and its front end should warn of: a description that cannot go
  // beside the rows; empty when none.
  const std::string& Note() const { return note_; }

  // Readies the files, once the session has its seed. They are changed only with the first write
  // (the bytes after what is kept dropped, the header written where there is none), so that a
  // study refused after the opening leaves them as they were, and a file made here for a study
  // that never wrote is removed again. Throws StudyError when the description found to resume
  // is of another study.
  void Open(const StudySession& session);
  // Where the session's rows go.
  StudySession::Sink Sink();
  // Writes what is still due (the header of a study without rows) and closes the files. Throws
  // std::runtime_error when writing failed.
  void Close();

  // What a study stopped part way keeps, `delivered` runs after those it resumed from: where,
  // and how to continue it (`resumeHint`, "the same command with --resume").
  std::string KeptText(const StudySession& session, std::int64_t delivered,
                       const std::string& resumeHint) const;

 private:
  class File;
  StudyOutputNames names_;
  std::uint64_t rowsKeep_ = 0;
  std::uint64_t trajectoriesKeep_ = 0;
  std::optional<std::uint64_t> resumedSeed_;
  std::unique_ptr<File> rows_;
  std::unique_ptr<File> trajectories_;
  std::optional<StudyDescriber> describer_;
  std::string descriptionPath_;                  // empty: none written
  std::optional<std::string> foundDescription_;  // the text of an earlier start's, to resume
  std::string description_;                      // what goes beside the rows
  std::string note_;
};

}  // namespace zantrel::outputs
