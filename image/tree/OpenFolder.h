#pragma once
// One folder held open by its path, so that several names in it are looked at through
// its descriptor instead of a walk of their whole paths. Opened for lookups only: a
// folder that may be searched but not listed serves as well.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

class TOpenFolder {
 public:
  TOpenFolder() = default;
  TOpenFolder(const TOpenFolder&) = delete;
  TOpenFolder& operator=(const TOpenFolder&) = delete;
  ~TOpenFolder() { Close(); }
  // The descriptor of folder, opened when it is not the one held; -1 when it cannot be.
  int For(QByteArrayView folder) {
    if (FFd >= 0 && FShown.isNull() && folder == FPath) return FFd;
    Open(folder.toByteArray(), QString());
    return FFd;
  }
  // The same for a folder as the suite shows it: compared as it stands, encoded only
  // when it is not the one held. A folder that could not be opened is not tried again
  // for the names after it.
  int For(const QString& folder) {
    if (!FShown.isNull() && folder == FShown) return FFd;
    Open(QFile::encodeName(folder), folder);
    return FFd;
  }

 private:
  void Open(QByteArray path, QString shown) {
    Close();
    FPath = std::move(path);
    FShown = std::move(shown);
    FFd = ::open(FPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  void Close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
  }
  QByteArray FPath;
  QString FShown;  // null when the folder was given as bytes
  int FFd = -1;
};
