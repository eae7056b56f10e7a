#include "media/aac/AacFrameDecoder.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "foundation/log/Log.h"
#include "media/aac/AacChannelSlots.h"
#include "media/aac/FaadLibrary.h"

// A handle exists only once the library is loaded.
void TNeAACDecClose::operator()(void* handle) const { FaadLibrary()->NeAACDecClose(handle); }

namespace {

// The first ADTS sync word (12 bits set, layer 00) or ADIF magic; in_size when none.
int FindStreamHeader(const uint8_t* in, int in_size) {
  for (int i = 0; i < in_size; ++i) {
    if (i + 1 < in_size && in[i] == 0xFF && (in[i + 1] & 0xF6) == 0xF0) return i;
    if (i + 4 <= in_size && std::memcmp(in + i, "ADIF", 4) == 0) return i;
  }
  return in_size;
}

// FAAD2 takes its input through non-const pointers and does not write it.
unsigned char* Input(const uint8_t* in) { return const_cast<unsigned char*>(in); }

}  // namespace

int TAacFrameDecoder::Init(AVSampleFormat requested, int request_channels, int sample_rate,
                           std::span<const uint8_t> extradata) {
  FInitialised = false;
  FInfo = {};
  const bool with_extradata = !extradata.empty();
  FOutput = ChooseAacOutputFormat(requested, with_extradata);
  FDownmix = request_channels == 1 || request_channels == 2;
  FDefaultRate = with_extradata || sample_rate > 0 ? sample_rate : -1;
  FFaad = FaadLibrary();
  if (!FFaad) return -1;
  if (!OpenHandle()) {
    AddToLog(LK_ERROR, QStringLiteral("AAC: decoder failed to allocate"));
    return -1;
  }
  if (FOutput.unsupported_request) AddToLog(LK_ERROR, QStringLiteral("AAC: 8 bits output is unsupported"));
  if (!with_extradata) return 0;
  // FAAD2 may read a little past the data it is given; a padded copy keeps it inside.
  std::vector<unsigned char> data(extradata.begin(), extradata.end());
  data.resize(data.size() + 8, 0);
  unsigned long rate = 0;
  unsigned char channels = 0;
  if (FFaad->NeAACDecInit2(FHandle.get(), data.data(), static_cast<unsigned long>(extradata.size()), &rate, &channels) <
      0) {
    AddToLog(LK_ERROR, QStringLiteral("AAC: decoder failed to init"));
    FHandle.reset();
    return -1;
  }
  FInfo.sample_rate = static_cast<int>(rate);
  FInfo.channels = channels;
  FInitialised = true;
  return 0;
}

bool TAacFrameDecoder::OpenHandle() {
  FHandle.reset(FFaad->NeAACDecOpen());
  if (!FHandle) return false;
  NeAACDecConfigurationPtr config = FFaad->NeAACDecGetCurrentConfiguration(FHandle.get());
  config->downMatrix = FDownmix;
  config->outputFormat = FOutput.faad_format;
  if (FDefaultRate >= 0) config->defSampleRate = static_cast<unsigned long>(FDefaultRate);
  FFaad->NeAACDecSetConfiguration(FHandle.get(), config);
  return true;
}

// Finds the stream header and lets FAAD2 read it. Bytes consumed; done when nothing is
// left to decode in this input.
int TAacFrameDecoder::Setup(const uint8_t* in, int in_size, bool& done) {
  int skipped = 0;
  if (in_size == 7) {
    NeAACDecConfigurationPtr config = FFaad->NeAACDecGetCurrentConfiguration(FHandle.get());
    config->defObjectType = LC;
    FFaad->NeAACDecSetConfiguration(FHandle.get(), config);
  } else {
    skipped = FindStreamHeader(in, in_size);
  }
  done = true;
  if (skipped == in_size) return in_size;
  unsigned long rate = 0;
  unsigned char channels = 0;
  const long header = FFaad->NeAACDecInit(FHandle.get(), Input(in + skipped),
                                          static_cast<unsigned long>(in_size - skipped), &rate, &channels);
  if (header < 0) {
    // FAAD2 keeps what a failed set-up allocated and loses it on the next; a new
    // handle starts clean.
    OpenHandle();
    return skipped;
  }
  // FAAD2 has read the header even when nothing follows it in this input, so the next
  // input is decoded, not searched for another header.
  FInitialised = true;
  FInfo.sample_rate = static_cast<int>(rate);
  FInfo.channels = channels;
  if (header >= in_size - skipped) return in_size;
  done = false;
  return skipped + static_cast<int>(header);
}

int TAacFrameDecoder::Decode(uint8_t* out, int* out_size, const uint8_t* in, int in_size) {
  const int room = *out_size;
  if (room > 0) *out_size = 0;
  if (!FHandle || !in || in_size <= 0) return 0;
  try {
    int consumed = 0;
    if (!FInitialised) {
      bool done = false;
      consumed = Setup(in, in_size, done);
      if (done) return consumed;
    }
    return DecodeFrame(out, room, out_size, in + consumed, in_size - consumed, consumed);
  } catch (const std::exception&) {
    if (room > 0) *out_size = 0;
    return in_size;
  }
}

int TAacFrameDecoder::DecodeFrame(uint8_t* out, int room, int* out_size, const uint8_t* in, int in_size, int consumed) {
  NeAACDecFrameInfo info{};
  const auto* samples = static_cast<const uint8_t*>(
      FFaad->NeAACDecDecode(FHandle.get(), &info, Input(in), static_cast<unsigned long>(in_size)));
  consumed += static_cast<int>(std::min<unsigned long>(info.bytesconsumed, static_cast<unsigned long>(in_size)));
  if (info.error != 0) {
    AddToLog(LK_DBG_1,
             QStringLiteral("AAC: Error \"%1\"").arg(QString::fromLatin1(FFaad->NeAACDecGetErrorMessage(info.error))));
    return consumed;
  }
  if (!samples || info.samples == 0 || info.channels == 0) return consumed;
  const int channels = info.channels;
  const int frames = static_cast<int>(info.samples / static_cast<unsigned long>(channels));
  FInfo.sample_rate = static_cast<int>(info.samplerate);
  FInfo.channels = channels;
  FInfo.frame_size = frames;
  FInfo.bit_rate = static_cast<int64_t>(info.samplerate) * consumed * 8 / frames;
  if (room < 0) return consumed;
  const int bps = FOutput.bytes_per_sample;
  const int frame_bytes = bps * channels;
  const int fit = std::min(frames, room / frame_bytes);
  std::memset(out, 0, static_cast<size_t>(fit) * static_cast<size_t>(frame_bytes));
  const std::vector<int> slot_of =
      AacChannelSlots(channels, std::span<const uint8_t>(info.channel_position, std::size(info.channel_position)));
  for (int f = 0; f < fit; ++f) {
    const uint8_t* src = samples + static_cast<size_t>(f) * static_cast<size_t>(frame_bytes);
    uint8_t* dst = out + static_cast<size_t>(f) * static_cast<size_t>(frame_bytes);
    for (size_t c = 0; c < static_cast<size_t>(channels); ++c)
      if (slot_of[c] >= 0) std::memcpy(dst + static_cast<size_t>(slot_of[c]) * bps, src + c * bps, bps);
  }
  *out_size = fit * frame_bytes;
  return consumed;
}
