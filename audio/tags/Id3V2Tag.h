#pragma once
// The ID3v2.2, 2.3 and 2.4 tag at the start of a file.

#include <array>

#include "audio/tags/AudioTag.h"
#include "audio/tags/Id3V2Frames.h"

enum TID3V4TextEncoding : uint8_t { TE_ISO8859, TE_UTF16, TE_UTF16BE, TE_UTF8 };

class TId3V2Tag : public TAudioTag {
 public:
  explicit TId3V2Tag(TAudioTagList* aParent) : TAudioTag(aParent) { FTagFormat = TAg_ID3_2_3; }
  bool Probe(TStream& S) override;
  bool Decode(TStream& S) override;
  // Writes the lines as an ID3v2.3 tag at the stream's position, in the text encoding.
  bool EncodeToStream(TStream& S);
  void SetTextEncoding(TID3V4TextEncoding e) { FTextEncoding = e; }

 private:
  void DecodeFrame(const TId3FrameRow& row, const QByteArray& body);
  int MajorVersion() const { return static_cast<uint8_t>(FTagHeader[3]); }

  TID3V4TextEncoding FTextEncoding = TE_UTF16;
  // ID (3), version, revision, flags, size (4).
  std::array<char, 10> FTagHeader{};
};
