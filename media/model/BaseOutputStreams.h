#pragma once
// The output streams of one media type of a title set: at most 1 video, 8 audio or 32
// subtitle streams, each known by its stream number (video 192 + n, audio 128 + n,
// subtitles 32 + n for the stream at index n).

#include <QString>
#include <memory>
#include <vector>

#include "media/model/BaseOutputStream.h"

// Stream numbers of the mapping: 0 no destination, 255 unsupported or no room.
constexpr uint8_t NO_DEST_STREAM = 0;
constexpr uint8_t UNMAPPED_DEST_STREAM = 255;
// Largest output stream count of a media type (video, audio, data, subtitle); 0 for others.
int OutputStreamLimit(AVMediaType type);
// The stream number of index 0 for a media type; 0 for others.
int OutputStreamNumberBase(AVMediaType type);
// Bits of a stream number that hold the index: video 2, audio 3, subtitles 5; 0 for others.
int OutputStreamIndexBits(AVMediaType type);

class Tbase_output_streams : public TCollectionOf<Tbase_output_stream> {
 public:
  Tbase_output_streams(TPersistent* AOwner, const TypedFactory& ItemClass, AVMediaType StreamType);
  // Drops a saved copy without restoring it.
  ~Tbase_output_streams() override;

  // A new output stream, or null when the list is full.
  Tbase_output_stream* Add();
  // The stream of a stream number (reduced to the index bits of the list's type); null
  // beyond the count.
  Tbase_output_stream* by_stream_number(int Number) const;
  // The media type, then the items.
  void AssignTo(TPersistent& Dest) const override;

  bool Is_Gapless() const;
  bool has_default() const;
  // The first stream of that language becomes the only default; false and no default
  // when none matches.
  bool set_default(const QString& language);
  // SetIndex of every stream to its own index (refreshes the sources' numbers).
  void reindex();
  // Keeps a copy of the list until Pop_State.
  void Push_State();
  // Restores the user's labels, the audio choices (the project's with audio_reset and
  // a project) and the default flags of the saved copy; drops it.
  void Pop_State(bool audio_reset);
  // Each source becomes the entry of Updated at the place it had in Old.
  void remap_sources(const std::vector<TBase_stream*>& Old, const std::vector<TBase_stream*>& Updated);

  // Takes an output stream out of the list; it is freed when the list next changes.
  void release(Tbase_output_stream* Stream);
  // Frees the streams released so far.
  void free_released();

  AVMediaType stream_type() const { return Fstream_type; }
  // -1 when no stream is default.
  int default_stream_index() const;
  // Only that index becomes default.
  void Setdefault_stream_index(int value);
  QString default_stream_language() const;
  void* visu_node() const { return Fvisu_node; }
  void Setvisu_node(void* value) { Fvisu_node = value; }

 private:
  TypedFactory FItemClass;
  AVMediaType Fstream_type;
  void* Fvisu_node = nullptr;
  std::unique_ptr<Tbase_output_streams> FPushedState;
  std::vector<std::unique_ptr<TCollectionItem>> FReleased;
};
