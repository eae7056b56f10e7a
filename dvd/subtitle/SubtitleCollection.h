#pragma once
// The registered subtitle readers, and the opening of a subtitle file by the reader
// that scores it best.

#include <QString>
#include <functional>
#include <memory>

#include "dvd/subtitle/AbstractSubtitleFile.h"

class TPersistent;

struct TSubtitleReaderEntry {
  QString name;
  // How well the reader knows the file: 0 not at all, higher is better.
  std::function<int(const QString& FileName)> score;
  std::function<std::unique_ptr<TAbstractSubtitleFile>()> create;
};

class TSubtitleCollection {
 public:
  static void Register(TSubtitleReaderEntry Entry);
  // Loads the file with the best-scoring reader (the first registered wins ties),
  // filling Streams and Frames; null when no reader accepts it or loading fails.
  static std::unique_ptr<TAbstractSubtitleFile> Get_Instance(const QString& FileName, TPersistent* Owner,
                                                             Tinput_streams& Streams, TSubtitleFrameList& Frames,
                                                             int CodePage);
};
