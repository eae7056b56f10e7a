#pragma once
// The shell-size parsers by full path, one per path browsed, and the queue they run on.

#include <map>
#include <QString>
#include <memory>
#include <mutex>

#include "apps/manager/queues/ShellObjectSizeParser.h"
#include "foundation/system/DateTime.h"

class TFenwixProject;
class TGenericThreadQueuer;

class TShellInfoHolder {
 public:
  TShellInfoHolder(TFenwixProject& Project, TGenericThreadQueuer& ShellSizeQueue);

  // The parser of the path (case ignored), created with FileDuration (days) when new.
  TShellObjectSizeParser& GetEntry(const QString& FullPath, TDateTime FileDuration = 0);
  // Frees every parser: only once the shell-size queue is idle (PostFinish), since its
  // jobs use them.
  void Clear();
  int Count() const;
  TGenericThreadQueuer& Queue() { return FQueue; }

 private:
  TFenwixProject& FProject;
  TGenericThreadQueuer& FQueue;
  mutable std::mutex FLock;
  // Keyed by the path in lower case.
  std::map<QString, std::unique_ptr<TShellObjectSizeParser>> FEntries;
};
