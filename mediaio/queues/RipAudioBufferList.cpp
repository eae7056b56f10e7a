/*
 * Turns packets into queued blocks of converted audio bytes. Push decodes a packet and submits its
 * frames to a processor chain, which Rebuild makes anew when the decoded format differs from the
 * last one. The chain answers through DoReceiveAudioData, which copies its output into FBlocks;
 * GetDecoded takes bytes from the front, and FRemainingBufferSize tracks how many are left.
 * Options belong in place before the first frame, since Rebuild builds the chain from them.
 */
#include "mediaio/queues/RipAudioBufferList.h"

#include <algorithm>
#include <cstring>

#include "mediaio/input/AvInputStream.h"
#include "mediaio/input/AvSampleConverter.h"

namespace {

// The interleaved format a decoded frame is handed to the chain in.
AVSampleFormat InterleavedFormatOf(int frame_format) {
  const AVSampleFormat packed = AvPackedSampleFormat(static_cast<AVSampleFormat>(frame_format));
  // A packed format that fails the check is replaced by 32-bit float.
  return IsAvOutputSampleFormat(packed) ? packed : AV_SAMPLE_FMT_FLT;
}

}  // namespace

TRipAudioBufferList::TRipAudioBufferList() : FAudioProcessorChain(std::make_unique<TAudioProcessorChain>()) {}

TRipAudioBufferList::~TRipAudioBufferList() {
  // Flushing needs the live chain, and its callback still appends to FBlocks, so the blocks go
  // last.
  Flush();
  FAudioProcessorChain.reset();
  FBlocks.clear();
}

bool TRipAudioBufferList::Push(const AVPacket* Pkt, TAV_Input_Stream* InputStream) {
  if (!InputStream || !InputStream->st || !InputStream->decoder()) return false;
  if (InputStream->st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) return false;
  const AVCodecID codec = InputStream->st->codecpar->codec_id;
  const AVRational time_base = InputStream->st->time_base;
  bool chain_ok = true;
  // Every frame of the packet, so a packet holding several frames loses none.
  InputStream->decode(Pkt, [&](const AVFrame& frame) {
    const AVSampleFormat format = InterleavedFormatOf(frame.format);
    TAvDecodedAudio audio;
    if (!MakeDecodedAudio(frame, codec, format, time_base, audio) || audio.samples <= 0) return;
    TDecodedAudioFormat decoded{audio.channels, audio.sample_rate, format, codec, audio.channel_mask};
    // Narrowing precedes the format check, so the chain is built for, and compared with, the
    // narrowed format.
    if (ChainOnlyNarrowsToS16(decoded, FOptions)) {
      NarrowS32ToS16(audio);
      decoded.sample_fmt = audio.format;
    }
    if (!FChainReady || decoded.channels != FChannels || decoded.channel_mask != FChannelMask ||
        decoded.sample_rate != FSampleRate || decoded.codec_id != FCodecID || decoded.sample_fmt != FSampleFormat) {
      if (!Rebuild(decoded)) {
        // Skips this frame only; later frames of the packet try again, but Push still reports
        // false.
        chain_ok = false;
        return;
      }
    }
    FAudioProcessorChain->Submit(this, audio.data.data(), audio.samples);
  });
  return chain_ok;
}

bool TRipAudioBufferList::Rebuild(const TDecodedAudioFormat& Format) {
  // What the old chain holds belongs before the new format's samples.
  Flush();
  // If Init fails below, this keeps Flush from running a chain that was not initialised.
  FChainReady = false;
  FChannels = Format.channels;
  FChannelMask = Format.channel_mask;
  FSampleRate = Format.sample_rate;
  FCodecID = Format.codec_id;
  FSampleFormat = Format.sample_fmt;
  FAudioProcessorChain = std::make_unique<TAudioProcessorChain>();
  BuildProcessorChain(*FAudioProcessorChain, Format, FOptions);
  if (!FAudioProcessorChain->Init()) {
    // Forget the format, so that the next frame tries again instead of feeding a broken chain.
    FChannels = 0;
    FSampleFormat = -1;
    return false;
  }
  // The callback holds a raw pointer to this queue, which stays valid because the queue cannot be
  // copied or moved.
  FAudioProcessorChain->out_pin()->PostData = [this](TAudioSender sender, TAudioIO& pin) {
    DoReceiveAudioData(sender, pin);
  };
  FInSampleSize = FAudioProcessorChain->in_pin()->sample_size();
  FChainReady = true;
  return true;
}

void TRipAudioBufferList::DoReceiveAudioData(TAudioSender, TAudioIO& AIo) {
  const int64_t bytes = AIo.sample_bytesize();
  if (bytes <= 0 || AIo.planar() || !AIo.interleaved_audio_data()) return;
  auto block = std::make_unique<TAudioBuffer>(static_cast<int32_t>(bytes));
  std::memcpy(block->Buffer.get(), AIo.interleaved_audio_data(), static_cast<size_t>(bytes));
  AIo.SetConsumedSamples(AIo.sample_count());
  FBlocks.push_back(std::move(block));
  FRemainingBufferSize += static_cast<int32_t>(bytes);
}

// A request may span blocks. With two blocks of 3000 bytes, a request for 4608 empties and drops
// the first, takes 1608 from the second and leaves 1392; the next request for 4608 gets 0 and
// changes nothing.
int32_t TRipAudioBufferList::GetDecoded(uint8_t* Buffer, int32_t BuffSize) {
  if (!Buffer || BuffSize <= 0 || FRemainingBufferSize < BuffSize) return 0;
  int32_t copied = 0;
  while (copied < BuffSize && !FBlocks.empty()) {
    TAudioBuffer& block = *FBlocks.front();
    const int32_t n = std::min(BuffSize - copied, block.BufferSize - block.BuffStart);
    std::memcpy(Buffer + copied, block.Buffer.get() + block.BuffStart, static_cast<size_t>(n));
    block.BuffStart += n;
    copied += n;
    if (block.BuffStart >= block.BufferSize) FBlocks.pop_front();
  }
  FRemainingBufferSize -= copied;
  return copied;
}

void TRipAudioBufferList::Flush() {
  if (FChainReady) FAudioProcessorChain->Flush(this);
}

// Counts blocks, not bytes: a partly read front block still counts as one.
bool TRipAudioBufferList::Starving() const { return BlockCount() < FMinSize; }

void TRipAudioBufferList::Clear() {
  FBlocks.clear();
  FRemainingBufferSize = 0;
  FChannels = 0;
  FSampleRate = 0;
  FCodecID = 0;
  FSampleFormat = -1;
  // The held samples of the old format go too; the next packet builds a fresh chain.
  FAudioProcessorChain = std::make_unique<TAudioProcessorChain>();
  // Forces a rebuild even when the next frame has the old format; the options, minimum size and
  // stream index are kept.
  FChainReady = false;
}
