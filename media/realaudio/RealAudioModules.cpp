/*
 * Implements the RealNetworks codec calls over FFmpeg and registers them as two modules. The open
 * call puts a heap TRaCodec behind the handle, and the calls after it work on that object until
 * CloseCodec deletes it. COOK gets its FFmpeg context in InitDecoder, while SIPR gets it in
 * SetFlavor, because its block size depends on the flavor. Decode refuses to run until that
 * context exists.
 */
#include "media/realaudio/RealAudioModules.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "media/ff/AvLibraries.h"
#include "media/ff/AvOwners.h"
#include "media/realaudio/PcmS16.h"
#include "media/realaudio/RealAudioApi.h"
#include "platform/modules/VirtualModules.h"

namespace {

// record.extradata still points at the caller's memory after InitDecoder; the extradata vector is
// the copy that OpenContext reads.
struct TRaCodec {
  AVCodecID id;
  TAvCodecContextPtr context;
  TRaInitRecord record;
  std::vector<uint8_t> extradata;
};

// SIPR's flavors as FFmpeg's rm demuxer gives them: the bytes of one block.
constexpr int kSiprBlockAlign[4] = {29, 19, 37, 20};

uint32_t OpenContext(TRaCodec& c, int block_align) {
  const AVCodec* codec = Avcodec().avcodec_find_decoder(c.id);
  if (!codec) return 1;
  // Replaces any earlier context, so setting the flavor again starts a new decoder.
  c.context.reset(Avcodec().avcodec_alloc_context3(codec));
  if (!c.context) return 1;
  AVCodecContext& ctx = *c.context;
  ctx.sample_rate = int(c.record.sample_rate);
  ctx.ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
  ctx.ch_layout.nb_channels = c.record.channels;
  ctx.block_align = block_align;
  if (!c.extradata.empty()) {
    // FFmpeg requires zeroed padding after extradata, hence the larger, cleared allocation.
    ctx.extradata = static_cast<uint8_t*>(Avutil().av_mallocz(c.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!ctx.extradata) return 1;
    std::memcpy(ctx.extradata, c.extradata.data(), c.extradata.size());
    ctx.extradata_size = int(c.extradata.size());
  }
  if (Avcodec().avcodec_open2(&ctx, codec, nullptr) < 0) {
    c.context.reset();
    return 1;
  }
  return 0;
}

// The open call receives no codec name, so each module exports its own instantiation and Id
// records which codec the handle is for.
template <AVCodecID Id>
uint32_t OpenCodec(TRaHandle* handle) {
  if (!handle) return 1;
  *handle = std::make_unique<TRaCodec>(TRaCodec{Id, nullptr, {}, {}}).release();
  return 0;
}

template <AVCodecID Id>
uint32_t OpenCodec2(TRaHandle* handle, const char*) {
  return OpenCodec<Id>(handle);
}

uint32_t InitDecoder(TRaHandle handle, const TRaInitRecord* record) {
  auto* c = static_cast<TRaCodec*>(handle);
  if (!c || !record) return 1;
  c->record = *record;
  if (record->extradata && record->extradata_len)
    c->extradata.assign(record->extradata, record->extradata + record->extradata_len);
  // SIPR opens with its flavor.
  return c->id == AV_CODEC_ID_SIPR ? 0 : OpenContext(*c, int(record->bits_per_frame));
}

uint32_t SetFlavor(TRaHandle handle, uint16_t flavor) {
  auto* c = static_cast<TRaCodec*>(handle);
  // The flavor indexes a table of four, so 3 is the highest accepted. A COOK handle is refused.
  if (!c || c->id != AV_CODEC_ID_SIPR || flavor > 3) return 1;
  // Flavor 1, for example, opens the decoder with 19-byte blocks.
  return OpenContext(*c, kSiprBlockAlign[flavor]);
}

uint32_t Decode(TRaHandle handle, const uint8_t* in, uint32_t in_length, uint8_t* out, uint32_t* out_length, uint32_t) {
  auto* c = static_cast<TRaCodec*>(handle);
  if (!c || !c->context || !out_length) return 1;
  // The caller passes the room in out_length and reads the bytes written from it, so the room is
  // saved first. A failure after this point leaves the length at 0.
  const uint32_t room = *out_length;
  *out_length = 0;
  TAvPacketPtr packet = MakeAvPacket();
  if (Avcodec().av_new_packet(packet.get(), int(in_length)) < 0) return 1;
  std::memcpy(packet->data, in, in_length);
  if (Avcodec().avcodec_send_packet(c->context.get(), packet.get()) < 0) return 1;
  TAvFramePtr frame = MakeAvFrame();
  // One packet may yield no frame or several; each is written after the one before, within the
  // room that is left.
  while (Avcodec().avcodec_receive_frame(c->context.get(), frame.get()) == 0) {
    *out_length += WriteS16(*frame, out + *out_length, room - *out_length);
    Avutil().av_frame_unref(frame.get());
  }
  return 0;
}

// Drops only the context: the handle stays valid for CloseCodec, and Decode on it returns 1.
void FreeDecoder(TRaHandle handle) {
  if (auto* c = static_cast<TRaCodec*>(handle)) c->context.reset();
}

// Takes back the ownership that OpenCodec released; a null handle does nothing.
void CloseCodec(TRaHandle handle) { std::unique_ptr<TRaCodec>(static_cast<TRaCodec*>(handle)).reset(); }

// Accepts any path and ignores it, since the decoders come from FFmpeg and not from a folder.
uint32_t SetAccessPath(const char*) { return 0; }

template <AVCodecID Id>
std::vector<fenwix::platform::TModuleExport> Exports() {
  return {{"RAOpenCodec2", reinterpret_cast<void*>(TRAOpenCodec2(&OpenCodec2<Id>))},
          {"RAOpenCodec", reinterpret_cast<void*>(TRAOpenCodec(&OpenCodec<Id>))},
          {"RAInitDecoder", reinterpret_cast<void*>(TRAInitDecoder(&InitDecoder))},
          {"RASetFlavor", reinterpret_cast<void*>(TRASetFlavor(&SetFlavor))},
          {"RADecode", reinterpret_cast<void*>(TRADecode(&Decode))},
          {"RAFreeDecoder", reinterpret_cast<void*>(TRAFreeDecoder(&FreeDecoder))},
          {"RACloseCodec", reinterpret_cast<void*>(TRACloseCodec(&CloseCodec))},
          {"SetDLLAccessPath", reinterpret_cast<void*>(TSetDLLAccessPath(&SetAccessPath))}};
}

}  // namespace

void RegisterRealAudioModules() {
  // A function-local static is initialized once even if several threads arrive together, so the
  // modules are registered a single time.
  static const bool done = [] {
    fenwix::platform::RegisterVirtualModule("cook3260.dll", Exports<AV_CODEC_ID_COOK>());
    fenwix::platform::RegisterVirtualModule("sipr3260.dll", Exports<AV_CODEC_ID_SIPR>());
    return true;
  }();
  (void)done;
}
