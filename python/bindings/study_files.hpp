#pragma once

#include <ext/stdio_filebuf.h>

#include <istream>
#include <list>
#include <memory>
#include <string>

#include "study_inputs.hpp"

namespace zantrel::python {

// A study's CSV open for reading, refused unless it is a regular file: opened without waiting,
// so that a FIFO without a writer is refused rather than waited on for good, and a device such
// as /dev/zero is refused rather than read without end; checked on the open descriptor, so that
// what is read is what was checked. `what` names the file in messages ("study CSV").
class StudyFile {
 public:
  StudyFile(const std::string& path, const std::string& what);
  StudyFile(const StudyFile&) = delete;
  StudyFile& operator=(const StudyFile&) = delete;
  std::istream& Stream() { return stream_; }

 private:
  __gnu_cxx::stdio_filebuf<char> buffer_;
  std::istream stream_;
};

// The library's inputs as such files, each opened when it is asked for.
class StudyFileInputs : public studies::StudyInputs {
 public:
  Opened Open(const std::string& name, const std::string& what) override;

 private:
  std::list<std::unique_ptr<StudyFile>> files_;
};

}  // namespace zantrel::python
