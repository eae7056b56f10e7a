/*
 * Handles one file of a cluster: resolving its name, tracking its size and the room it may take,
 * and opening a stream on it. The bytes come either from a file entry object or, without one, from
 * the disk under the resolved name. The cluster assigns offsets, so changing a size here does not
 * move the atoms behind it.
 */
#include "foundation/streams/FileAtom.h"

#include <unistd.h>

#include <QFile>

#include "foundation/streams/FileCluster.h"
#include "foundation/streams/QelFileStream.h"
#include "foundation/system/FileHelpers.h"
#include "foundation/system/PathText.h"

TFileAtom::~TFileAtom() = default;

// With Path "/dvd/" a stored "a.vob" gives "/dvd/a.vob". A name that already begins with Path,
// compared without regard to case, is not prefixed again.
QString TFileAtom::FileName() const {
  if (!FCluster) return FFileName;
  const QString path = FCluster->Path();
  // An absolute stored name lies outside Path and stands as it is.
  if (path.isEmpty() || FFileName.startsWith(u'/') || FFileName.toUpper().startsWith(path.toUpper())) return FFileName;
  return IncludeTrailingBackslash(path) + FFileName;
}

void TFileAtom::SetFileName(const QString& name) {
  if (!FCluster) {
    FFileName = name;
    return;
  }
  // The first name given to a cluster without a path also sets that path, and later names are
  // stored relative to it.
  if (FCluster->FPath.isEmpty()) FCluster->SetPath(ExtractFileDirPart(name, true));
  FFileName = MakeRelativeFileName(FCluster->FPath, name);
}

void TFileAtom::SetFileSize(int64_t size) {
  FFileSize = size;
  if (size > FMaxFileSize) FMaxFileSize = size;
  if (Fstream) Fstream->SetSize(size);
}

// The file entry is shared with the copy. The open stream, the last checked size and the owning
// cluster are not carried over.
void TFileAtom::AssignTo(TFileAtom& dest) const {
  dest.FFile = FFile;
  dest.FFileName = FFileName;
  dest.FCluster_offset = FCluster_offset;
  dest.FFileSize = FFileSize;
  dest.FMaxFileSize = FMaxFileSize;
  dest.FOriginalSizeLimit = FOriginalSizeLimit;
}

bool TFileAtom::Check_file() {
  Fcheck_size = FFile ? FFile->GetSize() : GetFileSize64(FileName());
  return Fcheck_size == FFileSize;
}

bool TFileAtom::Delete_File() {
  // On failure the sizes stay as they were, so the atom still describes the file that remains.
  if (::unlink(QFile::encodeName(FileName()).constData()) != 0) return false;
  FFileSize = 0;
  FMaxFileSize = FOriginalSizeLimit;
  return true;
}

bool TFileAtom::OpenForReading() {
  CloseStream();
  bool ok = false;
  try {
    if (FFile) {
      Fstream = FFile->OpenStream();
      ok = Fstream && Fstream->GetSize() >= FFileSize;
    } else {
      const QString name = FileName();
      // Held under its own type until the checks are done, because Opened is asked of the file
      // stream.
      auto file = TQelFileStream::Create_to_read(name);
      // The file must also still hold the bytes the cluster counts on.
      const int64_t size = file->Opened() ? file->GetSize() : -1;
      ok = size >= 0 && size == GetFileSize64(name) && size >= FFileSize;
      Fstream = std::move(file);
    }
  } catch (const std::exception&) {
    ok = false;
  }
  // A file open for reading has no spare room, so its range ends at FileSize. This is set even
  // when opening failed.
  FMaxFileSize = FFileSize;
  if (!ok) CloseStream();
  return ok;
}

bool TFileAtom::OpenForWriting() {
  CloseStream();
  try {
    auto file = TQelFileStream::Create_to_write(FileName());
    if (!file->Opened()) return false;
    Fstream = std::move(file);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
