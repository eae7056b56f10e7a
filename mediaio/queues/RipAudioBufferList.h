#pragma once
// The decoded-audio queue of one output stream: packets are decoded as they come,
// converted by the queue's own chain to the output's format and cut into the
// encoder's frames, which wait here as blocks until the encoder takes them.

#include <QStringList>
#include <cstdint>
#include <deque>
#include <memory>

extern "C" {
#include <libavcodec/packet.h>
}

#include "audio/core/AudioProcessorChain.h"
#include "mediaio/queues/AudioBuffer.h"
#include "mediaio/queues/BuildProcessorChain.h"

class TAV_Input_Stream;

class TRipAudioBufferList {
 public:
  TRipAudioBufferList();
  // Flushes the chain into the queue, then frees chain and blocks.
  ~TRipAudioBufferList();
  TRipAudioBufferList(const TRipAudioBufferList&) = delete;
  TRipAudioBufferList& operator=(const TRipAudioBufferList&) = delete;

  // Decodes the packet (null: the end of the input, the decoder gives what it holds)
  // and feeds every frame it yields through the chain, rebuilding the chain when the
  // decoded format changes. A packet that decodes to nothing adds nothing; false only
  // when the stream has no open audio decoder or its chain cannot be built.
  bool Push(const AVPacket* Pkt, TAV_Input_Stream* InputStream);
  // Hands out exactly BuffSize bytes, or nothing (0) when fewer are queued.
  int32_t GetDecoded(uint8_t* Buffer, int32_t BuffSize);
  // At the end of the input: what the chain's stages still hold (a resampler's tail, the
  // chopper's last frame padded with silence) is queued.
  void Flush();
  // Fewer blocks queued than MinSize.
  bool Starving() const;
  int32_t RemainingBufferSize() const { return FRemainingBufferSize; }
  int32_t BlockCount() const { return static_cast<int32_t>(FBlocks.size()); }
  // Drops every block; the next packet builds a new chain.
  void Clear();
  // The chain's output event: the pin's samples become one block.
  void DoReceiveAudioData(TAudioSender sender, TAudioIO& AIo);

  TAudioProcessorChain& AudioProcessorChain() const { return *FAudioProcessorChain; }
  int32_t OutputStreamIndex() const { return FOutputStreamIndex; }
  void SetOutputStreamIndex(int32_t value) { FOutputStreamIndex = value; }
  int32_t MinSize() const { return FMinSize; }
  void SetMinSize(int32_t value) { FMinSize = value; }
  // The output's options the chain is built from (name=value lines).
  QStringList Options() const { return FOptions; }
  void SetOptions(const QStringList& value) { FOptions = value; }

 private:
  bool Rebuild(const TDecodedAudioFormat& Format);

  std::unique_ptr<TAudioProcessorChain> FAudioProcessorChain;
  std::deque<std::unique_ptr<TAudioBuffer>> FBlocks;  // oldest first
  QStringList FOptions;
  int32_t FChannels = 0;
  uint64_t FChannelMask = 0;
  int32_t FInSampleSize = 0;
  int32_t FSampleRate = 0;
  int32_t FOutputStreamIndex = 0;
  int32_t FSampleFormat = -1;
  int32_t FCodecID = 0;
  int32_t FMinSize = 0;
  int32_t FRemainingBufferSize = 0;
  bool FChainReady = false;  // the chain was built and initialised for the current format
};
