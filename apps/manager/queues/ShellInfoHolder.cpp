#include "apps/manager/queues/ShellInfoHolder.h"

#include <cmath>

TShellInfoHolder::TShellInfoHolder(TFenwixProject& Project, TGenericThreadQueuer& ShellSizeQueue)
    : FProject(Project), FQueue(ShellSizeQueue) {}

TShellObjectSizeParser& TShellInfoHolder::GetEntry(const QString& FullPath, TDateTime FileDuration) {
  std::lock_guard lock(FLock);
  auto& slot = FEntries[FullPath.toLower()];
  if (!slot) {
    slot = std::make_unique<TShellObjectSizeParser>(FullPath, FProject, *this);
    slot->SetDuration(static_cast<std::int64_t>(std::llround(FileDuration * 86400.0 * 1000000.0)));
  }
  return *slot;
}

void TShellInfoHolder::Clear() {
  std::lock_guard lock(FLock);
  FEntries.clear();
}

int TShellInfoHolder::Count() const {
  std::lock_guard lock(FLock);
  return static_cast<int>(FEntries.size());
}
