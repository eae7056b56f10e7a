#pragma once
// A file of a project: its source, its audio streams and its MP3 conversion state.

#include <QByteArray>
#include <atomic>

#include "apps/manager/project/ManagerBaseEntry.h"

class TManagerFileEntry : public TManagerBaseEntry {
 public:
  TManagerFileEntry(TManagerFolderEntry* aParent, TFenwixProject* aProject);

  QString MediaPath() const override;

  // The shell's type name, cut to 80 characters; read on first use.
  QString FileDescription();
  // False when the type could not be found.
  bool UpdateShellInfo();

  // The MP3 conversion worker writes these two.
  TMP3ConversionStatus MP3ConversionStatus() const { return FMP3ConversionStatus.load(); }
  void SetMP3ConversionStatus(TMP3ConversionStatus v) { FMP3ConversionStatus = v; }
  double ConversionProgress() const { return FConversionProgress.load(); }
  void SetConversionProgress(double v) { FConversionProgress = v; }

  int AudioStreamCount() const { return FAudioStreamCount; }
  void SetAudioStreamCount(int v) { FAudioStreamCount = v; }
  // -1: none chosen.
  int AudioStreamIndex() const { return FAudioStreamIndex; }
  void SetAudioStreamIndex(int v) { FAudioStreamIndex = v; }
  // -1: none.
  int AudioCDTrack() const { return FAudioCDTrack; }
  void SetAudioCDTrack(int v) { FAudioCDTrack = v; }
  int ShellIconIndex() const { return FShellIconIndex; }

  // The source's path as the system holds it, where OriginalPath cannot lead back to it
  // (a name that is not valid UTF-8); empty otherwise.
  const QByteArray& NativeSourcePath() const { return FNativeSourcePath; }
  void SetNativeSourcePath(const QByteArray& v) { FNativeSourcePath = v; }

  // Bytes of the file once converted at the project's MP3 bit rate.
  std::int64_t MP3ConvertedSize() const;
  // The name of the converted file: the target name with the extension ".mp3", or the
  // whole target name followed by ".mp3" when a sibling file differs only by extension.
  QString MP3OutputName() const;
  // Where the MP3 queue writes the converted file: the MP3 temporary folder, the
  // parent's media path and MP3OutputName. Empty, with the reason in error, when a name
  // on the way (a loaded project may hold any) would lead out of that folder.
  QString MP3OutputPath(QString* error = nullptr) const;
  // The entry's line in a project file or hand-off list.
  QString GetFileListLine(bool ForCommandLine) const;

 private:
  QString FFileDescription;
  QByteArray FNativeSourcePath;
  bool FShellInfoRead = false;
  std::atomic<TMP3ConversionStatus> FMP3ConversionStatus{Cs_Waiting};
  int FShellIconIndex = -1;
  std::atomic<double> FConversionProgress{0};
  int FAudioStreamCount = 0;
  int FAudioStreamIndex = -1;
  int FAudioCDTrack = -1;
};
