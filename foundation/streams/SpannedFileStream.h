#pragma once
// A stream over a base file and its numbered volumes (Fenwix_1.cache, Fenwix_1.cac00,
// Fenwix_1.cac01, ...), read and written as one file. Every volume but the last holds
// VolumeSize bytes. The writing engine spans its image cache this way; Tuner deletes
// such caches with DeleteSpannedFile.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/streams/HandleStream.h"
#include "foundation/system/LongPath.h"

// The open mode that creates the file anew for reading and writing.
constexpr int fmCreate = 0xFF00;  // besides the FileOpenLong modes

class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// A file stream that remembers its name and can delete its file when destroyed.
class TWFileStream : public THandleStream {
 public:
  // mode: fmCreate, or the FileOpenLong modes. EFCreateError / EFOpenError on failure.
  TWFileStream(const QString& fileName, int mode);
  ~TWFileStream() override;

  const QString& FileName() const { return FFileName; }
  bool DeleteOnDestroy = false;

 private:
  QString FFileName;
};

class TSpannedFileStream : public TStream {
 public:
  // With fmCreate the base file is created and volumes are added as writing fills
  // them (volumeSize 0: one unlimited volume). Otherwise the base and its existing
  // volumes are opened, VolumeSize is the base's size and every volume's size is
  // checked (EStreamError); an empty base is refused.
  TSpannedFileStream(const QString& fileName, int mode, int64_t volumeSize);
  ~TSpannedFileStream() override;

  // The name of volume index (0: the base itself): ".cache" becomes ".cac00" for 1.
  static QString VolumeName(const QString& baseName, int index);
  // Deletes the base, then volume 1, 2, ... while they exist. False, with no volume
  // touched, when the base could not be deleted.
  static bool DeleteSpannedFile(const QString& fileName);

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override;
  // Always raises: a spanned stream keeps its volumes' sizes.
  void SetSize(int64_t NewSize) override;

  int64_t VolumeSize() const { return FVolumeSize; }
  int FileCount() const { return static_cast<int>(FStreamList.size()); }
  int CurrentFileIndex() const { return FCurrentFileIndex; }
  // The bytes left in the current volume.
  int64_t ToMaxFileEnd() const { return FToMaxFileEnd; }
  bool CreationMode() const { return FMode == fmCreate; }
  bool DeleteOnDestroy() const { return FDeleteOnDestroy; }
  void SetDeleteOnDestroy(bool value);

 private:
  void CheckVolumeSizes();
  // The current volume's end was reached: the next one from its start; false at the last.
  bool NextVolume(bool createMissing);
  void MoveTo(int64_t position);

  std::vector<std::unique_ptr<TWFileStream>> FStreamList;
  QString FBaseName;
  int FMode = 0;
  int64_t FVolumeSize = 0;
  int FCurrentFileIndex = 0;
  int64_t FToMaxFileEnd = 0;
  int64_t FCurrentPosition = 0;
  bool FDeleteOnDestroy = false;
};
