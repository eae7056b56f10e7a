#pragma once
// One audio stream of an audio source: its decoded samples with their format, rate and
// speakers, the decoded-sample buffer of the queue form of reading, and the stream's
// own preview chain.

#include <QString>
#include <cstdint>

#include "audio/core/AudioIO.h"
#include "audio/core/AudioProcessorChain.h"
#include "mediaio/input/AvDecodedAudio.h"

class TAV_Input_Stream;

class TAudioFile_IO {
 public:
  // Describes the container stream: its index, speakers from its layout, the
  // interleaved format of its samples, bit rate and rate.
  void Build(const TAV_Input_Stream& Src);
  // Describes the samples a decoder delivered (the decoder may change them mid-stream).
  void Build(const TAvDecodedAudio& Decoded);
  // The decoded samples have the rate, format and channel count of Channels.
  bool Match(const TAvDecodedAudio& Decoded) const;

  TAV_Input_Stream* FileStream() const { return FFileStream; }
  const QString& Description() const { return FDescription; }
  void SetDescription(const QString& v) { FDescription = v; }
  uint8_t StreamIndex() const { return FStreamIndex; }
  bool SelectForPlay() const { return FSelectForPlay; }
  void SetSelectForPlay(bool v) { FSelectForPlay = v; }
  TAudioIO& Channels() { return FChannels; }
  const TAudioIO& Channels() const { return FChannels; }
  int32_t bitrate() const { return Fbitrate; }
  bool Opened() const { return FOpened; }
  void SetOpened(bool v) { FOpened = v; }
  TAudioProcessorChain& Apc() { return FApc; }
  // The format of the last samples decoded into a caller's buffer.
  const TAvDecodedAudio& LastDecoded() const { return FLastDecoded; }
  void SetLastDecoded(const TAvDecodedAudio& d);

 private:
  // layout: the decoder's speakers (AV_CH_* bits), 0 when it names none.
  void Describe(int channels, uint64_t layout, int rate, AVSampleFormat format);

  TAV_Input_Stream* FFileStream = nullptr;
  QString FDescription;
  uint8_t FStreamIndex = 0;
  bool FSelectForPlay = false;
  TAudioIO FChannels;
  int32_t Fbitrate = 0;
  bool FOpened = false;
  TAudioProcessorChain FApc;
  TAvDecodedAudio FLastDecoded;
};
