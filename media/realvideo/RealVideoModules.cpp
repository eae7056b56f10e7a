#include "media/realvideo/RealVideoModules.h"

#include <cstring>
#include <memory>
#include <vector>

#include "media/ff/AvLibraries.h"
#include "media/ff/AvOwners.h"
#include "media/realvideo/RealVideoApi.h"
#include "platform/modules/VirtualModules.h"

namespace {

constexpr uint32_t kFailed = 1;

struct TRvCodec {
  AVCodecID id = AV_CODEC_ID_NONE;
  TRvInitRecord record;
  std::vector<uint8_t> sizes;  // the size table as FFmpeg reads it from extradata byte 8 on
  TAvCodecContextPtr context;
  TAvFramePtr frame;
  size_t room = 0;  // the output the caller holds: four pictures of the init size
};

void PutBe32(std::vector<uint8_t>& v, uint32_t x) {
  for (int shift = 24; shift >= 0; shift -= 8) v.push_back(uint8_t(x >> shift));
}

size_t PictureSize(uint32_t w, uint32_t h) { return size_t(w) * h + 2 * size_t((w + 1) / 2) * ((h + 1) / 2); }

// The context opens at the first transform, once the size message may have come.
bool OpenContext(TRvCodec& c) {
  const AVCodec* codec = Avcodec().avcodec_find_decoder(c.id);
  if (!codec) return false;
  c.context.reset(Avcodec().avcodec_alloc_context3(codec));
  if (!c.context) return false;
  std::vector<uint8_t> extradata;
  PutBe32(extradata, c.record.sub_format);
  PutBe32(extradata, c.record.version);
  extradata.insert(extradata.end(), c.sizes.begin(), c.sizes.end());
  AVCodecContext& ctx = *c.context;
  ctx.width = c.record.width;
  ctx.height = c.record.height;
  ctx.extradata = static_cast<uint8_t*>(Avutil().av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!ctx.extradata) return false;
  std::memcpy(ctx.extradata, extradata.data(), extradata.size());
  ctx.extradata_size = int(extradata.size());
  if (Avcodec().avcodec_open2(&ctx, codec, nullptr) < 0) {
    c.context.reset();
    return false;
  }
  c.frame = MakeAvFrame();
  return true;
}

template <AVCodecID Id>
uint32_t Init(const TRvInitRecord* record, TRvHandle* handle) {
  if (!record || !handle || !record->width || !record->height) return kFailed;
  auto c = std::make_unique<TRvCodec>();
  c->record = *record;
  // One library serves RealVideo 1 and 2; the version's top nibble tells them apart.
  c->id = Id == AV_CODEC_ID_RV20 && (record->version >> 28) == 1 ? AV_CODEC_ID_RV10 : Id;
  c->room = 4 * PictureSize(record->width, record->height);
  *handle = c.release();
  return 0;
}

uint32_t CustomMessage(const TRvCustomMessage* message, TRvHandle handle) {
  auto* c = static_cast<TRvCodec*>(handle);
  if (!c || !message || message->id != kRvMessageSizes || !message->values || message->count == 0) return kFailed;
  // Width and height first, then the table's values, each four times a stored byte.
  c->sizes.clear();
  for (uint32_t i = 2; i < 2 * message->count; ++i) c->sizes.push_back(uint8_t(message->values[i] / 4));
  return 0;
}

uint32_t HiveMessage(const uint32_t*, TRvHandle handle) { return handle ? 0 : kFailed; }

uint32_t Transform(const uint8_t* in, uint8_t* out, const TRvTransformIn* in_record, TRvTransformOut* out_record,
                   TRvHandle handle) {
  auto* c = static_cast<TRvCodec*>(handle);
  if (!c || !in || !out || !in_record || !out_record || !in_record->slice_table) return kFailed;
  if (!c->context && !OpenContext(*c)) return kFailed;
  const size_t slices = size_t(in_record->slices) + 1, table = 8 * slices;
  if (slices > 256) return kFailed;
  TAvPacketPtr packet = MakeAvPacket();
  if (Avcodec().av_new_packet(packet.get(), int(1 + table + in_record->data_length)) < 0) return kFailed;
  packet->data[0] = uint8_t(slices - 1);
  std::memcpy(packet->data + 1, in_record->slice_table, table);
  std::memcpy(packet->data + 1 + table, in, in_record->data_length);
  if (Avcodec().avcodec_send_packet(c->context.get(), packet.get()) < 0) return kFailed;
  AVFrame& f = *c->frame;
  if (Avcodec().avcodec_receive_frame(c->context.get(), &f) < 0) return kFailed;
  const auto w = uint32_t(f.width), h = uint32_t(f.height);
  const bool fits = f.format == AV_PIX_FMT_YUV420P && PictureSize(w, h) <= c->room;
  if (fits) {
    uint8_t* to = out;
    for (int plane = 0; plane < 3; ++plane) {
      const uint32_t pw = plane ? (w + 1) / 2 : w, ph = plane ? (h + 1) / 2 : h;
      for (uint32_t y = 0; y < ph; ++y, to += pw) std::memcpy(to, f.data[plane] + ptrdiff_t(y) * f.linesize[plane], pw);
    }
    out_record->words[3] = w;
    out_record->words[4] = h;
  }
  Avutil().av_frame_unref(&f);
  return fits ? 0 : kFailed;
}

uint32_t Free(TRvHandle handle) {
  std::unique_ptr<TRvCodec>(static_cast<TRvCodec*>(handle)).reset();
  return 0;
}

template <AVCodecID Id>
std::vector<fenwix::platform::TModuleExport> Exports() {
  return {{"RV20toYUV420Init", reinterpret_cast<void*>(TRV20toYUV420Init(&Init<Id>))},
          {"RV20toYUV420Transform", reinterpret_cast<void*>(TRV20toYUV420Transform(&Transform))},
          {"RV20toYUV420Free", reinterpret_cast<void*>(TRV20toYUV420Free(&Free))},
          {"RV20toYUV420CustomMessage", reinterpret_cast<void*>(TRV20toYUV420CustomMessage(&CustomMessage))},
          {"RV20toYUV420HiveMessage", reinterpret_cast<void*>(TRV20toYUV420HiveMessage(&HiveMessage))}};
}

}  // namespace

void RegisterRealVideoModules() {
  static const bool done = [] {
    fenwix::platform::RegisterVirtualModule("pncrt.dll", {});
    fenwix::platform::RegisterVirtualModule("drv23260.dll", Exports<AV_CODEC_ID_RV20>());
    fenwix::platform::RegisterVirtualModule("drv33260.dll", Exports<AV_CODEC_ID_RV30>());
    fenwix::platform::RegisterVirtualModule("drv43260.dll", Exports<AV_CODEC_ID_RV40>());
    return true;
  }();
  (void)done;
}
