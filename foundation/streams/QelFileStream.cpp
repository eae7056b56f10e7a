#include "foundation/streams/QelFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "foundation/system/LongPath.h"
#include "foundation/system/PathText.h"

TQelFileStream::TQelFileStream(const QString& filename, bool DoForceDirectories, TFileAccess access,
                               TFileDisposition disposition)
    : FPath(ExtractFileDirPart(filename, true)), FFileName(filename) {
  // A folder that cannot be made shows as the open failing below.
  if (DoForceDirectories && !FPath.isEmpty()) ForceDirectoriesLong(FPath);
  int flags = (access == TFileAccess::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  if (disposition == TFileDisposition::OpenAlways) flags |= O_CREAT;
  int fd = ::open(QFile::encodeName(filename).constData(), flags, 0666);
  // A folder opens read-only on Linux; it is no file to stream.
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
    ::close(fd);
    fd = -1;
  }
  SetHandle(fd);
}

std::unique_ptr<TQelFileStream> TQelFileStream::Create_to_read(const QString& filename) {
  return std::make_unique<TQelFileStream>(filename, false, TFileAccess::Read, TFileDisposition::OpenExisting);
}

std::unique_ptr<TQelFileStream> TQelFileStream::Create_to_write(const QString& filename) {
  return std::make_unique<TQelFileStream>(filename, true, TFileAccess::ReadWrite, TFileDisposition::OpenAlways);
}

QString TQelFileStream::GetPath() { return FPath.isEmpty() ? FPath : IncludeTrailingBackslash(FPath); }
