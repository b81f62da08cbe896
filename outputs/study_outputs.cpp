#include "study_outputs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "description_reader.hpp"
#include "files.hpp"
#include "output_file.hpp"
#include "output_lock.hpp"
#include "study_error.hpp"
#include "text_fields.hpp"
#include "usage_error.hpp"

namespace zantrel::outputs {

using namespace zantrel::studies;

// One output, opened and locked before it is read to resume and before the study may start, but
// changed only once it starts, so that a start refused after the opening (by another rank)
// leaves it as it was, and no other process writes it meanwhile.
class StudyOutputs::File {
 public:
  explicit File(const std::string& path) : path_(path) {
    if (path_.empty()) return;
    ResolveOutput(path_, OutputWriting::InPlace);  // refuses a folder or a missing folder
    int descriptor = open(path_.c_str(), O_WRONLY | OpenNoInherit | OpenBinary);
    if (descriptor < 0 && errno == ENOENT) {
      descriptor =
          open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | OpenNoInherit | OpenBinary, 0666);
      created_ = descriptor >= 0;
    }
    if (descriptor >= 0) {
      try {
        OutputLock::Lock(descriptor, path_);
      } catch (...) {
        // Made here, but another writer took it first: it is theirs now.
        close(descriptor);
        throw;
      }
    }
    if (descriptor >= 0 && (stream_ = fdopen(descriptor, "wb")) == nullptr) {
      const int error = errno;
      close(descriptor);
      errno = error;
    }
    if (stream_ == nullptr) {
      const int error = errno;
      if (created_) unlink(path_.c_str());
      throw UsageError("cannot write the output file \"" + path_ + "\": " + std::strerror(error));
    }
  }

  // `keep`: the bytes of an earlier start of the study to continue after; with none, `header`
  // starts the file.
  void Prepare(std::uint64_t keep, std::string header, std::function<void()> begun = nullptr) {
    keep_ = keep;
    header_ = std::move(header);
    begun_with_ = std::move(begun);
  }
  // Whether this start made the file, which then holds nothing to resume from.
  bool Created() const { return created_; }
  const std::string& Path() const { return path_; }

  void Write(const std::string& text) {
    if (stream_ == nullptr) return;
    if (!begun_) Begin();
    if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size() ||
        std::fflush(stream_) != 0) {
      Fail();
    }
  }

  void Close() {
    if (stream_ == nullptr) return;
    if (!begun_) Begin();
    const int result = std::fclose(stream_);
    stream_ = nullptr;
    if (result != 0) Fail();
  }

  ~File() {
    if (stream_) std::fclose(stream_);
    if (created_ && !begun_) unlink(path_.c_str());  // made for a study that never started
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

 private:
  // Keeps the bytes to continue after and writes the header where there are none: with the
  // study's first row, so that a failure here is one of the study, which every rank learns of.
  void Begin() {
    begun_ = true;
    if (begun_with_) begun_with_();
    const std::uint64_t keep = keep_;
    struct stat status {};
    const int descriptor = fileno(stream_);
    if (fstat(descriptor, &status) != 0) Fail();
    // A device or a FIFO is written into as it is; only a file has bytes to drop.
    if (S_ISREG(status.st_mode) && (ftruncate(descriptor, static_cast<off_t>(keep)) != 0 ||
                                    lseek(descriptor, 0, SEEK_END) < 0)) {
      Fail();
    }
    if (keep == 0) Write(header_);
  }

  [[noreturn]] void Fail() const {
    throw std::runtime_error("writing the output file \"" + path_ +
                             "\" failed: " + std::strerror(errno));
  }

  std::string path_;
  std::uint64_t keep_ = 0;
  std::string header_;
  std::function<void()> begun_with_;  // what else the study's first write writes
  std::FILE* stream_ = nullptr;
  bool created_ = false;  // by this start of the study
  bool begun_ = false;
};

namespace {

// An output of an earlier start, to resume from: none when this start made the file.
std::unique_ptr<std::istream> OpenToResume(const std::string& path, bool created) {
  if (path.empty() || created) return nullptr;
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!*file) {
    throw UsageError("cannot read \"" + path + "\" to resume from it: " + std::strerror(errno));
  }
  return file;
}

// How the description names a file: by its name alone where it lies beside the description, else
// by its path as given.
std::string NameBeside(const std::string& path, const std::string& description) {
  const auto folder = [](const std::string& file) {
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  };
  const std::string own = folder(path);
  return own == folder(description) ? path.substr(own.size()) : path;
}

// Writes `text` into a new file beside `path` and renames it into place, so that `path` holds
// the whole text or what it held before. Not through OutputFile: a study stops on a signal
// between runs, which OutputFile's handlers would end at once.
void WriteBeside(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".part";
  const auto failed = [&](int error) {
    unlink(temporary.c_str());
    throw std::runtime_error(WriteFailure(path, std::strerror(error)));
  };
  const int descriptor =
      open(temporary.c_str(),
           O_WRONLY | O_CREAT | O_TRUNC | OpenNoInherit | OpenNoFollow | OpenBinary, 0666);
  if (descriptor < 0) throw std::runtime_error(WriteFailure(path, std::strerror(errno)));
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(descriptor, text.data() + written, text.size() - written);
    if (n < 0) {
      const int error = errno;
      close(descriptor);
      failed(error);
    }
    written += static_cast<std::size_t>(n);
  }
  if (close(descriptor) != 0) failed(errno);
  if (const int error = RenameOver(temporary, path); error != 0) failed(error);
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) throw UsageError("cannot read \"" + path + "\": " + std::strerror(errno));
  return text.str();
}

}  // namespace

std::string DescriptionPath(const std::string& rows) {
  return rows + ".json";
}

StudyOutputNames OutputNamesOf(const studies::StudyRequest& request) {
  const studies::StudyOptionNames& words = request.Names;
  StudyOutputNames names{request.Output, request.TrajectoriesOutput, words.Output,
                         words.TrajectoriesOutput, words.Resume};
  if (request.File) names.Inputs = {{"the experiment file", request.File->Name}};
  return names;
}

StudyOutputs::StudyOutputs(const StudyOutputNames& names, StudySession& session, bool resume,
                           std::optional<std::uint64_t> seed,
                           std::optional<StudyDescriber> describer)
    : names_(names), describer_(std::move(describer)) {
  RefuseOutputsOverInputs(
      {{names_.RowsOption, names_.Rows}, {names_.TrajectoriesOption, names_.Trajectories}},
      names_.Inputs, OutputWriting::InPlace);
  if (!names_.Rows.empty() && !names_.Trajectories.empty() &&
      SameFile(ResolveOutput(names_.Rows, OutputWriting::InPlace),
               ResolveOutput(names_.Trajectories, OutputWriting::InPlace))) {
    throw UsageError(names_.RowsOption + " \"" + names_.Rows + "\" and " +
                     names_.TrajectoriesOption + " \"" + names_.Trajectories +
                     "\" name the same file: give each its own");
  }
  if (!names_.KeepExisting.empty() && !resume) {
    for (const auto& [option, path] : {NamedPath{names_.RowsOption, names_.Rows},
                                       NamedPath{names_.TrajectoriesOption, names_.Trajectories}}) {
      struct stat status {};
      if (!path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
          status.st_size > 0) {
        throw UsageError(option + " \"" + path + "\" holds a file already: " + names_.KeepExisting);
      }
    }
  }
  // A description beside rows that go into a file; a device or a pipe has no "beside".
  if (describer_ && !names_.Rows.empty() &&
      ResolveOutput(names_.Rows, OutputWriting::InPlace).Replace) {
    const std::string path = DescriptionPath(names_.Rows);
    std::optional<OutputTarget> target;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    try {
      target = ResolveOutput(path);
      // Written beside its name and renamed into place: its folder must take new files.
      if (access(folder.c_str(), W_OK | X_OK) != 0) {
        throw UsageError("its folder does not take new files (" +
                         std::string(std::strerror(errno)) + ")");
      }
    } catch (const UsageError& error) {
      // Rows that go into an existing file of a folder that takes no new files: the study goes
      // on without its description, and says so.
      target.reset();
      note_ = "the study's description cannot go beside " + names_.Rows + ": " + error.what();
    }
    if (target) {
      RefuseOutputsOverInputs({{"the description of " + names_.RowsOption, path}}, names_.Inputs);
      if (!names_.Trajectories.empty() &&
          SameFile(*target, ResolveOutput(names_.Trajectories, OutputWriting::InPlace))) {
        throw UsageError(names_.TrajectoriesOption + " \"" + names_.Trajectories +
                         "\" is where the description of " + names_.RowsOption + " \"" +
                         names_.Rows + "\" goes: give the trajectories another name");
      }
      descriptionPath_ = path;
      if (resume && target->Exists) foundDescription_ = FileText(path);
    }
  }
  if (resume) {
    for (const std::string* path : {&names_.Rows, &names_.Trajectories}) {
      if (path->empty()) continue;
      const OutputTarget target = ResolveOutput(*path, OutputWriting::InPlace);
      if (target.Exists && !S_ISREG(target.Mode)) {
        throw UsageError(names_.ResumeOption + " continues the files it wrote, so \"" + *path +
                         "\" must be a regular file, not a device, pipe or socket");
      }
    }
  }
  rows_ = std::make_unique<File>(names_.Rows);
  trajectories_ = std::make_unique<File>(names_.Trajectories);
  if (!resume) return;
  const std::unique_ptr<std::istream> rows = OpenToResume(names_.Rows, rows_->Created());
  const std::unique_ptr<std::istream> trajectories =
      OpenToResume(names_.Trajectories, trajectories_->Created());
  const ResumeInput trajectoriesInput{trajectories.get(), names_.Trajectories};
  const ResumePoint& resumed = session.Resume(
      {rows.get(), names_.Rows}, names_.Trajectories.empty() ? nullptr : &trajectoriesInput, seed);
  resumedSeed_ = resumed.Seed;
  rowsKeep_ = resumed.RowsKeep;
  trajectoriesKeep_ = resumed.TrajectoriesKeep;
}

StudyOutputs::~StudyOutputs() = default;

void StudyOutputs::Open(const StudySession& session) {
  std::function<void()> describe;
  if (!descriptionPath_.empty()) {
    std::vector<std::string> versions;
    if (foundDescription_) {
      // The rows are checked one by one; the description says what they do not: that this is
      // the study it describes.
      const StudyDescriptionRead found = ReadStudyDescription(*foundDescription_, descriptionPath_);
      const std::string key = ResumeKeyOf(*describer_->Study, session.Seed());
      if (found.Resume != key) {
        throw StudyError("cannot resume from \"" + names_.Rows + "\": its description \"" +
                         descriptionPath_ + "\" is of another study: " + Quoted(found.Resume, 300) +
                         " where this one is " + Quoted(key, 300));
      }
      versions = found.Versions;
    }
    // Kept as it is where this version wrote it: it says how the study was made.
    const StudyProvenance& provenance = describer_->Provenance;
    const bool same =
        !versions.empty() && versions.back() == provenance.Program + " " + provenance.Version;
    if (!same) {
      description_ = StudyDescriptionText(
          *describer_->Request, *describer_->Study, session, describer_->Provenance,
          {NameBeside(names_.Rows, descriptionPath_),
           names_.Trajectories.empty() ? "" : NameBeside(names_.Trajectories, descriptionPath_)},
          versions);
      describe = [this] { WriteBeside(descriptionPath_, description_); };
    }
  }
  rows_->Prepare(rowsKeep_, session.Columns().Header() + '\n', describe);
  const StudyDefinition& study = session.Description();
  trajectories_->Prepare(trajectoriesKeep_, TrajectoryHeader(study.Sweep, study.Extras) + '\n');
}

StudySession::Sink StudyOutputs::Sink() {
  return {[this](const std::string& row) { rows_->Write(row); },
          [this](const std::string& lines) { trajectories_->Write(lines); }};
}

void StudyOutputs::Close() {
  if (rows_) rows_->Close();
  if (trajectories_) trajectories_->Close();
}

std::string StudyOutputs::KeptText(const StudySession& session, std::int64_t delivered,
                                   const std::string& resumeHint) const {
  if (names_.Rows.empty()) {
    return "the runs went to no " + names_.RowsOption + " file, so none is kept";
  }
  return Plural(session.Done() + delivered, "run") + " of " + std::to_string(session.Jobs().Count) +
         " kept in " + names_.Rows +
         (names_.Trajectories.empty() ? "" : " and " + names_.Trajectories) + "; " + resumeHint +
         " continues the study";
}

}  // namespace zantrel::outputs
