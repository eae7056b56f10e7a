#pragma once
// One folder held open by its path, so that several names in it are looked at through
// its descriptor instead of a walk of their whole paths. Opened for lookups only: a
// folder that may be searched but not listed serves as well.

#include <QByteArray>
#include <QByteArrayView>
#include <fcntl.h>
#include <unistd.h>

class TOpenFolder {
 public:
  TOpenFolder() = default;
  TOpenFolder(const TOpenFolder&) = delete;
  TOpenFolder& operator=(const TOpenFolder&) = delete;
  ~TOpenFolder() { Close(); }
  // The descriptor of folder, opened when it is not the one held; -1 when it cannot be.
  int For(QByteArrayView folder) {
    if (FFd >= 0 && folder == FPath) return FFd;
    Close();
    FPath = folder.toByteArray();
    FFd = ::open(FPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return FFd;
  }

 private:
  void Close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
  }
  QByteArray FPath;
  int FFd = -1;
};
