#pragma once
// Running processes from /proc.

#include <QString>
#include <vector>

namespace fenwix::platform {

struct ProcessInfo {
  int pid = 0;
  QString name;       // the program's file name (from /proc/<pid>/exe, else comm)
  QString imagePath;  // the full program path; empty when not readable
};

// Every process that can be seen, in pid order.
std::vector<ProcessInfo> ListProcesses();
// The full path of the program of pid; empty when it cannot be read.
QString ProcessImagePath(int pid);

}  // namespace fenwix::platform
