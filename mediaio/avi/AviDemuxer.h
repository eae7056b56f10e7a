#pragma once
// The suite's own AVI reader, with the OpenDML extension. The header call walks the
// RIFF structure once, builds each stream's packet list from the best index the file
// offers (OpenDML standard indexes, else idx1, repaired where it can be, else a scan of
// movi), corrects the durations of a cut file and merges the lists into one table
// ordered by time; reading steps through that table and seeking searches it.
//
// Every count and size taken from the file is bounded by the bytes the file holds.
// Files that carry DV are left to FFmpeg's own "avi" demuxer: the header call answers
// kUseLibraryAvi for them, and the registry's input reads them with that demuxer. A
// GAB2 subtitle chunk becomes one text packet per subtitle, timed in milliseconds.

#include <memory>
#include <vector>

#include "mediaio/avi/AviStream.h"
#include "media/registry/Demuxer.h"

class TAviDemuxer : public IDemuxer {
 public:
  static constexpr int kUseLibraryAvi = AVERROR_DEMUXER_NOT_FOUND;

  int read_header(ByteReader& reader, DemuxOutput& out) override;
  int read_packet(AVPacket* packet) override;
  int read_seek(int stream, int64_t timestamp, int flags) override;
  void close() override;

  // The merged packet table (for tests).
  const std::vector<avi::Tinternal_index>& FlatIndex() const { return flat_index; }

 private:
  // Go: skip to the chunk's end; Enter: read on inside the list.
  enum class TWalk { Go, Enter, End, Fail, Stop, Delegate };

  int WalkHeader();
  TWalk ReadChunk(uint32_t tag, uint32_t size);
  TWalk ReadList(uint32_t size);
  TWalk ReadStreamFormat(uint32_t size);
  TWalk ReadVideoFormat(avi::TAviStream& s, std::vector<uint8_t> chunk, uint32_t working);
  void ReadAudioFormat(avi::TAviStream& s, std::vector<uint8_t> chunk);
  void ReadVideoProperties(uint32_t size);
  void ReadSuperIndex(uint32_t size);
  void ReadInfoText(uint32_t tag, uint32_t size);
  void ReadLegacyIndex(uint32_t working);
  std::vector<uint8_t> ReadBytes(uint32_t size);
  avi::TAviStream& NewLibraryStream(avi::TAviStream& s, AVMediaType type, AVCodecID id);
  void SetTimeBase(avi::TAviStream& s);
  void SetExtradata(avi::TAviStream& s, std::span<const uint8_t> bytes);
  int64_t FindFirstDataChunk();

  void BuildOdmlIndex();
  bool IndexOdmlStream(avi::TAviStream& s);
  void BuildLegacyIndex();
  void ScanMovi();
  void ClearAllIndexes();
  size_t FlatIndexesCount() const;
  void CorrectTruncation();
  void BuildPacketTable();

  int NextPacket(AVPacket* packet);
  int FilePacket(avi::Tinternal_index& e, AVPacket* packet);
  // The text packet of a GAB2 frame; AVERROR(EAGAIN) when the frame renders no text.
  int SubtitlePacket(const avi::Tinternal_index& e, AVPacket* packet);
  void FixKeyFrame(avi::Tinternal_index& e);
  void AlignToKeyFrame(int stream, int flags);

  ByteReader* FReader = nullptr;
  int64_t file_size = 0;
  uint32_t odml_frames = 0;
  uint32_t riff_type = 0;
  int64_t riff_end = 0;
  int64_t first_data_pos = -1;
  int64_t movi_end = 0;
  avi::TAviMainHeader avih;
  std::vector<std::unique_ptr<avi::TAviStream>> streams;
  avi::TAviStream* FCurrent = nullptr;
  std::vector<avi::Tinternal_index> flat_index;
  size_t current = 0;
  bool is_odml = false;
  bool truncated = false;
  int64_t header_duration = 0;
  int64_t FDuration = AV_NOPTS_VALUE;
  std::vector<uint8_t> FIdx1;
  int FLibraryStreams = 0;
  TAvDictionaryPtr FMetadata;
};
