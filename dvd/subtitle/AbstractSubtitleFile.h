#pragma once
// A subtitle file as a file of the input model: its readers fill the caller's stream
// collection and frame list. Concrete readers derive from it.

#include <QString>

#include "dvd/subtitle/SubPalette.h"
#include "media/model/BaseAvFile.h"

class TFileCluster;
class Tinput_streams;
class TSubtitleFrameList;

class TAbstractSubtitleFile : public TBase_av_file {
 public:
  explicit TAbstractSubtitleFile(TCollection* Collection = nullptr);

  // Reads the file named file_name into Streams and Frames; false when it cannot.
  virtual bool Load(Tinput_streams& Streams, TSubtitleFrameList& Frames, int CodePage) = 0;
  // Adds the subtitle file's member files to Cluster.
  virtual void GetFileList(TFileCluster& Cluster) const;
  // 2 is the format whose streams take the file's PlayResX x PlayResY.
  virtual int GetFormat() const = 0;
  virtual bool Have_Palette() const { return false; }
  const TSub_Palette& Palette() const { return FPalette; }

  TBase_stream* base_stream(int Index) const override;
  int Getbase_stream_count() const override;

  int PlayResX() const { return FPlayResX; }
  int PlayResY() const { return FPlayResY; }

 protected:
  friend class TSubtitleCollection;
  // The streams Load filled; not owned.
  Tinput_streams* FStreams = nullptr;
  int FPlayResX = 0;
  int FPlayResY = 0;
  TSub_Palette FPalette;
};
