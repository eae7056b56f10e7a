#include "media/realvideo/RealVideoDecoder.h"

#include <algorithm>
#include <cstring>

#include "media/ff/AvLibraries.h"
#include "media/realvideo/RealVideoModules.h"
#include "media/registry/AvRegistry.h"
#include "platform/modules/VirtualModules.h"

using namespace fenwix::platform;

namespace {

void LogError(const QString& text) { Avutil().av_log(nullptr, AV_LOG_ERROR, "%s\n", text.toUtf8().constData()); }

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

size_t PictureSize(int w, int h) { return size_t(w) * size_t(h) + 2 * size_t((w + 1) / 2) * size_t((h + 1) / 2); }

void FreePicture(void*, uint8_t* data) { Avutil().av_free(data); }

template <class T>
void Bind(TVirtualModule* m, T& entry, const char* name) {
  entry = reinterpret_cast<T>(GetModuleExport(m, name));
}

}  // namespace

int TRealVideoDecoder::Fail(const QString& line) {
  LogError(line);
  close();
  return AVERROR(EIO);
}

bool TRealVideoDecoder::LoadLibrary(const char* file) {
  const QString name = QString::fromLatin1(file);
  int code = 0;
  if (TVirtualModule* support = LoadModule("pncrt.dll", code)) {
    FreeModule(support);
  } else {
    LogError(QStringLiteral("Real video support DLL (Pncrt.dll) not found - load code %1").arg(code));
    return false;
  }
  FModule = LoadModule(file, code);
  if (FModule) {
    Bind(FModule, FCustomMessage, "RV20toYUV420CustomMessage");
    Bind(FModule, FFree, "RV20toYUV420Free");
    Bind(FModule, FHiveMessage, "RV20toYUV420HiveMessage");
    Bind(FModule, FInit, "RV20toYUV420Init");
    Bind(FModule, FTransform, "RV20toYUV420Transform");
    if (FCustomMessage && FFree && FHiveMessage && FInit && FTransform) return true;
  }
  LogError(QStringLiteral("Real video support DLL (%1) not found - load code %2").arg(name).arg(code));
  return false;
}

int TRealVideoDecoder::open(const AVCodecParameters& par, const DecoderOptions&) {
  close();
  FWidth = par.width;
  FHeight = par.height;
  FSizeFromAspect = FWidth == 0;
  if (FSizeFromAspect) {
    FWidth = par.sample_aspect_ratio.num;
    FHeight = par.sample_aspect_ratio.den;
  }
  const uint8_t* x = par.extradata;
  const int xsize = x ? par.extradata_size : 0;
  if (xsize < 8) return Fail(QStringLiteral("RV extradata missing, must be 8 bytes or higher."));
  uint32_t sub_format = Be32(x), version = Be32(x + 4);
  if (xsize >= 34) {
    FWidth = Be16(x + 12);
    FHeight = Be16(x + 14);
    sub_format = Be32(x + 26);
    version = Be32(x + 30);
  }
  if (FWidth <= 0 || FHeight <= 0 || FWidth > 8192 || FHeight > 8192)
    return Fail(QStringLiteral("Could not open Real Video Decoder, size %1x%2").arg(FWidth).arg(FHeight));
  const char* file = nullptr;
  switch (par.codec_id) {
    case AV_CODEC_ID_RV10:
    case AV_CODEC_ID_RV20: file = "drv23260.dll"; break;
    case AV_CODEC_ID_RV30: file = "drv33260.dll"; break;
    case AV_CODEC_ID_RV40: file = "drv43260.dll"; break;
    default: return Fail(QStringLiteral("unknown real video version"));
  }
  if (!LoadLibrary(file)) {
    close();
    return AVERROR(EIO);
  }
  // The known RV40 build's transform never lies at an address of ours: nothing to patch.
  FRecord = {};
  FRecord.width = uint16_t(FWidth);
  FRecord.height = uint16_t(FHeight);
  FRecord.sub_format = sub_format;
  FRecord.version = version;
  if (const uint32_t err = FInit(&FRecord, &FHandle)) {
    FHandle = nullptr;
    return Fail(
        QStringLiteral("Could not open Real Video Decoder, code %1").arg(err, 8, 16, QLatin1Char('0')).toUpper());
  }
  if (par.codec_id != AV_CODEC_ID_RV40 && version > 0x20200001) {
    const int n = std::min((x[1] & 7) * 2, xsize - 8);
    std::vector<uint32_t> values = {uint32_t(FWidth), uint32_t(FHeight)};
    for (int i = 0; i < n; ++i) values.push_back(uint32_t(x[8 + i]) * 4);
    const TRvCustomMessage message{kRvMessageSizes, uint32_t(n / 2 + 1), values.data()};
    FCustomMessage(&message, FHandle);
  }
  FPictureSize = PictureSize(FWidth, FHeight);
  FOutput.assign(4 * FPictureSize, 0);
  FParams = {};
  FParams.name = par.codec_id == AV_CODEC_ID_RV40 ? "RV40" : par.codec_id == AV_CODEC_ID_RV30 ? "RV30" : "RV20";
  FParams.type = AVMEDIA_TYPE_VIDEO;
  FParams.width = FWidth;
  FParams.height = FHeight;
  FParams.pix_fmt = AV_PIX_FMT_YUV420P;
  return 0;
}

int TRealVideoDecoder::send(const AVPacket* packet) {
  if (!FHandle) return AVERROR(EINVAL);
  if (!packet || packet->size == 0) {
    FDraining = true;
    return 0;
  }
  const int64_t n = int64_t(packet->data[0]) + 1;
  const int64_t length = int64_t(packet->size) - 1 - 8 * n;
  if (length < 6 * n) return 0;  // a table that claims more than the packet holds: no picture
  const uint8_t* table = packet->data + 1;
  const uint8_t* data = table + 8 * n;
  // Only slices that start inside the data are passed on.
  int64_t passed = 0;
  while (passed < n && Le32(table + 8 * passed + 4) <= uint64_t(length)) ++passed;
  if (passed == 0) return 0;
  const TRvTransformIn in{uint32_t(length), 0, uint32_t(passed - 1), table, 0, 0};
  TRvTransformOut out;
  try {
    if (FTransform(data, FOutput.data(), &in, &out, FHandle)) return 0;
  } catch (...) {
    return 0;
  }
  const int w = int(out.words[3]), h = int(out.words[4]);
  if (w <= 0 || h <= 0 || PictureSize(w, h) > FOutput.size()) return 0;
  if (FSizeFromAspect) FSar = Avutil().av_d2q(double(FWidth) * h / (double(FHeight) * w), 1000);
  FParams.width = w;
  FParams.height = h;
  FPending.push_back(
      {{FOutput.begin(), FOutput.begin() + long(PictureSize(w, h))}, w, h, packet->pts, packet->dts, packet->pos});
  return 0;
}

int TRealVideoDecoder::receive(AVFrame* frame) {
  if (FPending.empty()) return FDraining ? AVERROR_EOF : AVERROR(EAGAIN);
  const TAvutilEntries& util = Avutil();
  TPicture& next = FPending.front();
  auto* data = static_cast<uint8_t*>(util.av_malloc(next.planes.size()));
  if (!data) return AVERROR(ENOMEM);
  AVBufferRef* buf = util.av_buffer_create(data, next.planes.size(), FreePicture, nullptr, 0);
  if (!buf) {
    util.av_free(data);
    return AVERROR(ENOMEM);
  }
  std::copy(next.planes.begin(), next.planes.end(), data);
  const int cw = (next.width + 1) / 2, ch = (next.height + 1) / 2;
  frame->buf[0] = buf;
  frame->data[0] = data;
  frame->data[1] = data + size_t(next.width) * size_t(next.height);
  frame->data[2] = frame->data[1] + size_t(cw) * size_t(ch);
  frame->linesize[0] = next.width;
  frame->linesize[1] = frame->linesize[2] = cw;
  frame->extended_data = frame->data;
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = next.width;
  frame->height = next.height;
  frame->sample_aspect_ratio = FSar;
  frame->pts = frame->best_effort_timestamp = next.pts;
  frame->pkt_dts = next.dts;
  frame->pkt_pos = next.pos;
  FPending.pop_front();
  return 0;
}

void TRealVideoDecoder::flush() {
  FPending.clear();
  FDraining = false;
}

void TRealVideoDecoder::close() {
  flush();
  if (FHandle && FFree) FFree(FHandle);
  FHandle = nullptr;
  FreeModule(FModule);
  FModule = nullptr;
  FCustomMessage = nullptr;
  FFree = nullptr;
  FHiveMessage = nullptr;
  FInit = nullptr;
  FTransform = nullptr;
  FOutput = {};
  FSar = {0, 1};
}

void RegisterRealVideoDecoders() {
  const auto record = [](const char* name, AVCodecID id) {
    TAvComponent r{EFFMPEG_REGISTER_TYPE::FFRT_CODEC, name, {id}};
    r.make_decoder = [] { return std::make_unique<TRealVideoDecoder>(); };
    return r;
  };
  static const TAvComponent kRecords[] = {record("RV20", AV_CODEC_ID_RV20), record("RV30", AV_CODEC_ID_RV30),
                                          record("RV40", AV_CODEC_ID_RV40)};
  RegisterRealVideoModules();
  // FFmpeg decodes all three natively; these serve only when it cannot.
  for (const TAvComponent& r : kRecords) RegisterAvComponent(r, false);
}
