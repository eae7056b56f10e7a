#pragma once
// A file the suite is asked to write (an ISO image): it names nothing yet or a regular
// file. A device, FIFO, socket or folder is never replaced by a file, and a link, in
// the last name or in any folder on the way, is followed only where the kernel's
// protected_symlinks rule would follow it, whatever that setting is: not when it lies
// in a sticky folder others can write and belongs neither to us nor to the folder's
// owner, so another user cannot aim our write (as root) at a file of theirs.

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "platform/ipc/UniqueFd.h"

// Empty when path may be written; else why not, as a phrase that follows the path:
// "is a FIFO, not a regular file", "is reached through the link "/tmp/x" of another
// user in a folder others can write".
QString TargetFileRefusal(const QString& path);

// Writes a target file beside itself and renames it into place on Commit, so that a
// failed run leaves no half file and the old one whole. The path is walked once, link
// by link, under the rule above; the folder it ends in is held open and the file is
// made and renamed there without following any link, so the checked place is the one
// written. Failures raise EQelIoError with the system's reason (and the step, when it
// is not the write itself); the caller names the path.
class TTargetFile {
 public:
  explicit TTargetFile(const QString& Path);
  ~TTargetFile();  // removes the temporary file unless committed
  TTargetFile(const TTargetFile&) = delete;
  TTargetFile& operator=(const TTargetFile&) = delete;

  void Write(const char* Data, int64_t Size);
  // Flushes to the disk and puts the file in the target's place, with the permissions
  // of the file it replaces.
  void Commit();

 private:
  // What: the step that failed; null for a write.
  [[noreturn]] void Fail(const char* What, int Error) const;

  const QString FPath;
  fenwix::platform::UniqueFd FFolder;
  QByteArray FName;
  QByteArray FTempName;
  fenwix::platform::UniqueFd FFile;
};
