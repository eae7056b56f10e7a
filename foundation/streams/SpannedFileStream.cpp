#include "foundation/streams/SpannedFileStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <limits>

#include "foundation/system/LongPath.h"
#include "foundation/system/PathText.h"

namespace {

constexpr int64_t kUnlimited = std::numeric_limits<int64_t>::max();

int OpenHandle(const QString& fileName, int mode) {
  if (mode == fmCreate) {
    return ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  return FileOpenLong(fileName, mode);
}

[[noreturn]] void Inconsistent(const QString& text) {
  throw EStreamError(QStringLiteral("Inconsistent spanned stream : %1").arg(text).toStdString());
}

}  // namespace

TWFileStream::TWFileStream(const QString& fileName, int mode) : FFileName(fileName) {
  const int handle = OpenHandle(fileName, mode);
  if (handle < 0) {
    const QString text =
        mode == fmCreate ? QStringLiteral("Cannot create file %1") : QStringLiteral("Cannot open file %1");
    if (mode == fmCreate) throw EFCreateError(text.arg(fileName).toStdString());
    throw EFOpenError(text.arg(fileName).toStdString());
  }
  SetHandle(handle);
}

TWFileStream::~TWFileStream() {
  if (DeleteOnDestroy && !FFileName.isEmpty()) ::unlink(QFile::encodeName(FFileName).constData());
}

TSpannedFileStream::TSpannedFileStream(const QString& fileName, int mode, int64_t volumeSize)
    : FBaseName(fileName), FMode(mode), FVolumeSize(volumeSize > 0 ? volumeSize : kUnlimited) {
  FStreamList.push_back(std::make_unique<TWFileStream>(fileName, mode));
  if (mode != fmCreate) {
    FVolumeSize = FStreamList.front()->GetSize();
    // Every position would fall past a volume of no bytes.
    if (FVolumeSize <= 0) Inconsistent(QStringLiteral("File \"%1\" is empty").arg(fileName));
    for (int index = 1;; ++index) {
      const QString name = VolumeName(fileName, index);
      if (!FileExistsLong(name)) break;
      FStreamList.push_back(std::make_unique<TWFileStream>(name, mode));
    }
    CheckVolumeSizes();
  }
  FToMaxFileEnd = FVolumeSize;
}

TSpannedFileStream::~TSpannedFileStream() = default;

QString TSpannedFileStream::VolumeName(const QString& baseName, int index) {
  if (index <= 0) return baseName;
  const QString ext = ExtractFileExtPart(baseName);
  return ChangeFileExtPart(baseName, ext.left(std::max<qsizetype>(0, ext.size() - 2)) +
                                         QStringLiteral("%1").arg(index - 1, 2, 10, QLatin1Char('0')));
}

bool TSpannedFileStream::DeleteSpannedFile(const QString& fileName) {
  if (fileName.isEmpty() || ::unlink(QFile::encodeName(fileName).constData()) != 0) return false;
  for (int index = 1;; ++index) {
    const QString name = VolumeName(fileName, index);
    if (!FileExistsLong(name)) break;
    ::unlink(QFile::encodeName(name).constData());
  }
  return true;
}

void TSpannedFileStream::CheckVolumeSizes() {
  if (FStreamList.size() < 2) return;
  for (size_t i = 1; i < FStreamList.size(); ++i) {
    TWFileStream& volume = *FStreamList[i];
    const int64_t size = volume.GetSize();
    const bool last = i + 1 == FStreamList.size();
    if (last ? size <= FVolumeSize : size == FVolumeSize) continue;
    const QString text = QStringLiteral("File \"%1\" has a wrong size (%2 instead of %3%4)")
                             .arg(volume.FileName())
                             .arg(size)
                             .arg(FVolumeSize)
                             .arg(last ? QStringLiteral(" max.") : QString());
    FStreamList.clear();
    Inconsistent(text);
  }
}

bool TSpannedFileStream::NextVolume(bool createMissing) {
  const size_t next = static_cast<size_t>(FCurrentFileIndex) + 1;
  if (next >= FStreamList.size()) {
    if (!createMissing) return false;
    try {
      FStreamList.push_back(std::make_unique<TWFileStream>(VolumeName(FBaseName, static_cast<int>(next)), FMode));
    } catch (const EStreamError&) {
      return false;
    }
    FStreamList.back()->DeleteOnDestroy = FDeleteOnDestroy;
  }
  FCurrentFileIndex = static_cast<int>(next);
  FStreamList[next]->Seek(0, TSeekOrigin::soBeginning);
  FToMaxFileEnd = FVolumeSize;
  return true;
}

int64_t TSpannedFileStream::Read(void* Buffer, int64_t Count) {
  auto* out = static_cast<char*>(Buffer);
  int64_t total = 0;
  while (Count > 0) {
    if (FToMaxFileEnd <= 0 && !NextVolume(false)) break;
    const int64_t asked = std::min(Count, FToMaxFileEnd);
    const int64_t before = FCurrentPosition;
    const int64_t got = FStreamList[static_cast<size_t>(FCurrentFileIndex)]->Read(out + total, asked);
    FCurrentPosition += got;
    FToMaxFileEnd -= got;
    total += got;
    Count -= got;
    if (got < asked) {
      throw EReadError(QStringLiteral("Read error at position %1 - Expect %2 bytes, read %3 bytes")
                           .arg(before)
                           .arg(asked)
                           .arg(got)
                           .toStdString());
    }
  }
  return total;
}

int64_t TSpannedFileStream::Write(const void* Buffer, int64_t Count) {
  const auto* in = static_cast<const char*>(Buffer);
  int64_t total = 0;
  while (Count > 0) {
    if (FToMaxFileEnd <= 0 && !NextVolume(true)) break;
    const int64_t asked = std::min(Count, FToMaxFileEnd);
    const int64_t written = FStreamList[static_cast<size_t>(FCurrentFileIndex)]->Write(in + total, asked);
    FCurrentPosition += written;
    FToMaxFileEnd -= written;
    total += written;
    Count -= written;
    if (written < asked) break;
  }
  return total;
}

int64_t TSpannedFileStream::GetSize() {
  int64_t total = 0;
  for (const auto& volume : FStreamList) total += volume->GetSize();
  return total;
}

int64_t TSpannedFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case TSeekOrigin::soBeginning:
      if (Offset != FCurrentPosition) MoveTo(Offset);
      break;
    case TSeekOrigin::soCurrent:
      if (Offset != 0) MoveTo(FCurrentPosition + Offset);
      break;
    case TSeekOrigin::soEnd: {
      const int64_t end = GetSize();
      if (Offset != 0) SetSize(end + Offset);
      MoveTo(end);
      break;
    }
  }
  return FCurrentPosition;
}

void TSpannedFileStream::MoveTo(int64_t position) {
  if (position < 0 || FStreamList.empty()) throw EStreamError("Seek outside the spanned stream");
  const int64_t last = static_cast<int64_t>(FStreamList.size()) - 1;
  int64_t index = position / FVolumeSize;
  int64_t place = position % FVolumeSize;
  if (index > last) {
    place = position - last * FVolumeSize;
    index = last;
    FToMaxFileEnd = 0;
  } else {
    FToMaxFileEnd = FVolumeSize - place;
  }
  FCurrentFileIndex = static_cast<int>(index);
  FStreamList[static_cast<size_t>(index)]->Seek(place, TSeekOrigin::soBeginning);
  FCurrentPosition = position;
}

void TSpannedFileStream::SetSize(int64_t) { throw EStreamError("Unsupported SetSize method for Spanned file stream"); }

void TSpannedFileStream::SetDeleteOnDestroy(bool value) {
  FDeleteOnDestroy = value;
  for (const auto& volume : FStreamList) volume->DeleteOnDestroy = value;
}
