#pragma once

namespace zantrel {

// The project's version as every front end shows it: the number that CMake's project() names,
// and, when built from a git checkout, the commit and a mark for changes not yet committed:
// "1.0.0+g0123456789" or "1.0.0+g0123456789.dirty" (build metadata in SemVer, a local version
// in Python's scheme). A build from a tarball has the number alone.
const char* Version();

// The number alone, which names the release ("1.0.0").
const char* VersionNumber();

}  // namespace zantrel
