/*
 * Answers the sound-converter calls that TQuickTimeLibrary binds, with FFmpeg decoders doing the
 * work. The opaque TSoundConverter is a heap TConverter that Open releases to the caller and Close
 * takes back. A QDM2 converter needs SetInfo before its frame sizes can be worked out; QCELP uses
 * fixed ones. BeginConversion makes the FFmpeg context that ConvertBuffer needs, and EndConversion
 * drops it while the atom and the sizes remain.
 */
#include "media/realaudio/QuickTimeModules.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "media/ff/AvLibraries.h"
#include "media/ff/AvOwners.h"
#include "media/realaudio/PcmS16.h"
#include "media/realaudio/QuickTimeApi.h"
#include "platform/modules/VirtualModules.h"

namespace {

// Shown as an unsigned hex word this is ffffffce.
constexpr int32_t kFailed = -50;  // paramErr
constexpr uint32_t kQcelpFrameBytes = 35, kQcelpFrameSamples = 160;

// in_frame_bytes stays 0 until FrameSizes succeeds, which tells BeginConversion that the sizes are
// still to be worked out.
struct TConverter {
  AVCodecID id = AV_CODEC_ID_NONE;
  TSoundComponentData input;
  std::vector<uint8_t> wave;
  uint32_t in_frame_bytes = 0, out_frame_bytes = 0;
  TAvCodecContextPtr context;
};

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The QDCA atom's group size (samples a channel per packet) and packet size.
bool ReadQdca(const std::vector<uint8_t>& wave, uint32_t& samples, uint32_t& packet) {
  const std::string_view text(reinterpret_cast<const char*>(wave.data()), wave.size());
  const size_t at = text.find("QDCA");
  // Seven 32-bit fields must follow the 4-byte tag, 32 bytes in all, so that the reads below stay
  // inside the atom.
  if (at == std::string_view::npos || wave.size() - at < 4 + 7 * 4) return false;
  const uint8_t* f = wave.data() + at + 4;
  // The fifth and seventh fields: with 1, 1, 22050, 24000, 512, 256, 256 after the tag, samples is
  // 512 and packet is 256.
  samples = Be32(f + 16);
  packet = Be32(f + 24);
  return true;
}

// Mono QCELP gives 35 bytes in and 160 * 2 = 320 out. Mono QDM2 with 512 samples in a 256-byte
// packet gives 256 in and 1024 out.
bool FrameSizes(TConverter& c) {
  const uint32_t channels = uint32_t(c.input.channels > 0 ? c.input.channels : 1);
  uint32_t samples = kQcelpFrameSamples, packet = kQcelpFrameBytes;
  if (c.id == AV_CODEC_ID_QDM2 && !ReadQdca(c.wave, samples, packet)) return false;
  // Zero samples would make GetBufferSizes divide by zero, and a zero packet would look like sizes
  // not yet worked out.
  if (packet == 0 || samples == 0 || samples > 65536) return false;
  c.in_frame_bytes = packet;
  c.out_frame_bytes = samples * 2 * channels;
  return true;
}

int32_t InitializeQtml(int32_t) { return 0; }
void TerminateQtml() {}

int32_t Open(const TSoundComponentData* input, const TSoundComponentData* output, TSoundConverter* converter) {
  if (!input || !output || !converter) return kFailed;
  AVCodecID id = AV_CODEC_ID_NONE;
  if (input->format == FourCc("Qclp")) id = AV_CODEC_ID_QCELP;
  if (input->format == FourCc("QDM2")) id = AV_CODEC_ID_QDM2;
  // ConvertBuffer writes through WriteS16, so no other output width is accepted.
  if (id == AV_CODEC_ID_NONE || output->sample_size != 16) return kFailed;
  auto c = std::make_unique<TConverter>();
  c->id = id;
  c->input = *input;
  *converter = c.release();
  return 0;
}

int32_t Close(TSoundConverter converter) {
  std::unique_ptr<TConverter>(static_cast<TConverter*>(converter)).reset();
  return 0;
}

int32_t SetInfo(TSoundConverter converter, uint32_t selector, const void* info) {
  auto* c = static_cast<TConverter*>(converter);
  const auto* atom = static_cast<const TSoundAtomInfo*>(info);
  if (!c || selector != FourCc("wave") || !atom || !atom->data) return kFailed;
  // A copy, so the caller's atom need not outlive the call. Sizes worked out earlier stay as they
  // are until GetBufferSizes runs again.
  c->wave.assign(atom->data, atom->data + atom->size);
  return 0;
}

int32_t GetBufferSizes(TSoundConverter converter, uint32_t wanted, uint32_t* input_frames, uint32_t* input_bytes,
                       uint32_t* output_bytes) {
  auto* c = static_cast<TConverter*>(converter);
  if (!c || !input_frames || !input_bytes || !output_bytes || !FrameSizes(*c)) return kFailed;
  // Rounds down to whole frames but never below one. For mono QCELP, 1000 wanted bytes give 3
  // frames, 105 bytes in and 960 out; 100 wanted bytes still give one frame of 320.
  const uint32_t frames = std::max<uint32_t>(wanted / c->out_frame_bytes, 1);
  *input_frames = frames;
  *input_bytes = frames * c->in_frame_bytes;
  *output_bytes = frames * c->out_frame_bytes;
  return 0;
}

int32_t BeginConversion(TSoundConverter converter) {
  auto* c = static_cast<TConverter*>(converter);
  if (!c || (!c->in_frame_bytes && !FrameSizes(*c))) return kFailed;
  const AVCodec* codec = Avcodec().avcodec_find_decoder(c->id);
  if (!codec) return kFailed;
  c->context.reset(Avcodec().avcodec_alloc_context3(codec));
  if (!c->context) return kFailed;
  AVCodecContext& ctx = *c->context;
  ctx.sample_rate = int(c->input.sample_rate);
  ctx.ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
  ctx.ch_layout.nb_channels = c->input.channels;
  if (!c->wave.empty()) {
    // FFmpeg's decoders may read past the end of extradata and require zeroed padding there. The
    // context takes the buffer over, so it comes from FFmpeg's allocator.
    ctx.extradata = static_cast<uint8_t*>(Avutil().av_mallocz(c->wave.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!ctx.extradata) return kFailed;
    std::memcpy(ctx.extradata, c->wave.data(), c->wave.size());
    ctx.extradata_size = int(c->wave.size());
  }
  if (Avcodec().avcodec_open2(&ctx, codec, nullptr) < 0) {
    c->context.reset();
    return kFailed;
  }
  return 0;
}

int32_t ConvertBuffer(TSoundConverter converter, const void* input, uint32_t frames, void* output,
                      uint32_t* output_frames, uint32_t* output_bytes) {
  auto* c = static_cast<TConverter*>(converter);
  if (!c || !c->context || !input || !output || !output_bytes) return kFailed;
  // output_bytes carries the room on entry and the bytes written on return, so the room is saved
  // before the count restarts.
  const uint32_t room = *output_bytes;
  *output_bytes = 0;
  if (output_frames) *output_frames = 0;
  TAvPacketPtr packet = MakeAvPacket();
  TAvFramePtr frame = MakeAvFrame();
  const auto* in = static_cast<const uint8_t*>(input);
  auto* out = static_cast<uint8_t*>(output);
  for (uint32_t i = 0; i < frames; ++i) {
    if (Avcodec().av_new_packet(packet.get(), int(c->in_frame_bytes)) < 0) return kFailed;
    // The input must hold frames * in_frame_bytes bytes, the amount GetBufferSizes reports.
    std::memcpy(packet->data, in + size_t(i) * c->in_frame_bytes, c->in_frame_bytes);
    const int sent = Avcodec().avcodec_send_packet(c->context.get(), packet.get());
    Avcodec().av_packet_unref(packet.get());
    // A frame the decoder rejects adds no output; the ones after it are still converted and the
    // call succeeds.
    if (sent < 0) continue;
    while (Avcodec().avcodec_receive_frame(c->context.get(), frame.get()) == 0) {
      *output_bytes += WriteS16(*frame, out + *output_bytes, room - *output_bytes);
      if (output_frames) *output_frames += uint32_t(frame->nb_samples);
      Avutil().av_frame_unref(frame.get());
    }
  }
  return 0;
}

// Drops the decoder without draining it, so both counts are zero. Converting again needs another
// BeginConversion.
int32_t EndConversion(TSoundConverter converter, void*, uint32_t* output_frames, uint32_t* output_bytes) {
  auto* c = static_cast<TConverter*>(converter);
  if (!c) return kFailed;
  c->context.reset();
  if (output_frames) *output_frames = 0;
  if (output_bytes) *output_bytes = 0;
  return 0;
}

}  // namespace

void RegisterQuickTimeModules() {
  static const bool done = [] {
    // Has no exports because TQuickTimeLibrary only needs it to load and looks nothing up in it.
    fenwix::platform::RegisterVirtualModule("Quicktime.qts", {});
    fenwix::platform::RegisterVirtualModule(
        "qtmlclient.dll",
        {{"InitializeQTML", reinterpret_cast<void*>(TInitializeQTML(&InitializeQtml))},
         {"TerminateQTML", reinterpret_cast<void*>(TTerminateQTML(&TerminateQtml))},
         {"SoundConverterOpen", reinterpret_cast<void*>(TSoundConverterOpen(&Open))},
         {"SoundConverterClose", reinterpret_cast<void*>(TSoundConverterClose(&Close))},
         {"SoundConverterSetInfo", reinterpret_cast<void*>(TSoundConverterSetInfo(&SetInfo))},
         {"SoundConverterGetBufferSizes", reinterpret_cast<void*>(TSoundConverterGetBufferSizes(&GetBufferSizes))},
         {"SoundConverterConvertBuffer", reinterpret_cast<void*>(TSoundConverterConvertBuffer(&ConvertBuffer))},
         {"SoundConverterBeginConversion", reinterpret_cast<void*>(TSoundConverterBeginConversion(&BeginConversion))},
         {"SoundConverterEndConversion", reinterpret_cast<void*>(TSoundConverterEndConversion(&EndConversion))}});
    return true;
  }();
  (void)done;
}
