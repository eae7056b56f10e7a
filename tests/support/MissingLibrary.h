#pragma once
// A child process whose shared library is missing: a broken file of the library's name
// stands ahead of the system's on the loader's path, for the child only. The child's
// log is then asked how often it said why.

#include <QString>
#include <cstdlib>
#include <string>

#include "foundation/log/Log.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

namespace fenwix::test {

// Runs the child role with soname broken; its exit code.
inline int RunWithoutLibrary(const std::string& role, const std::string& soname) {
  const auto dir = MakeTempDir("nolib");
  WriteFile(dir / soname, "");
  const char* before = std::getenv("LD_LIBRARY_PATH");
  const std::string kept = before ? before : "";
  ::setenv("LD_LIBRARY_PATH", dir.c_str(), 1);
  Child child = StartChild(role);
  if (before)
    ::setenv("LD_LIBRARY_PATH", kept.c_str(), 1);
  else
    ::unsetenv("LD_LIBRARY_PATH");
  return child.Wait();
}

// The log's lines that begin with start and name the library.
inline int LinesNamingLibrary(const TCustomLog& log, const QString& start, const QString& soname) {
  int lines = 0;
  for (const TLogRecord& r : log.LogEvents().LockList())
    if (r.Unlocalised.startsWith(start) && r.Unlocalised.contains(soname)) ++lines;
  return lines;
}

}  // namespace fenwix::test
