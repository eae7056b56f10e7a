#include "mediaio/rawvideo/RawVideoDecoder.h"

#include <algorithm>
#include <cstring>

#include "media/ff/AvLibraries.h"
#include "media/fourcc/FourCC.h"
#include "mediaio/rawvideo/RawVideoFormats.h"
#include "media/registry/AvRegistry.h"
#include "picture/core/PictureStripe.h"

namespace {

constexpr uint32_t kTopDown = MakeFourCC('T', 'O', 'P', 'D');
constexpr uint32_t kMovRaw = MakeFourCC('r', 'a', 'w', ' ');

bool IsPlanarYuv(AVPixelFormat f) {
  return f == AV_PIX_FMT_YUV420P || f == AV_PIX_FMT_YUV422P || f == AV_PIX_FMT_YUV410P || f == AV_PIX_FMT_YUV411P;
}
bool IsPacked422(AVPixelFormat f) { return f == AV_PIX_FMT_YUYV422 || f == AV_PIX_FMT_UYVY422; }
bool CopiesDepth(int bits) {
  return bits == 8 || bits == 9 || bits == 12 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

void FreeBlock(void*, uint8_t* data) { Avutil().av_free(data); }

}  // namespace

TRawVideoDecoder::~TRawVideoDecoder() { close(); }

int TRawVideoDecoder::open(const AVCodecParameters& par, const DecoderOptions&) {
  close();
  if (par.width <= 0 || par.height <= 0) return AVERROR(EINVAL);
  FTag = par.codec_tag;
  FBits = par.bits_per_raw_sample ? par.bits_per_raw_sample : par.bits_per_coded_sample;
  FFormat = AVPixelFormat(par.format);
  FGuessed = FFormat == AV_PIX_FMT_NONE;
  if (FGuessed) FFormat = GuessRawPixelFormat(FTag, FBits);
  const EPixelFormat format = FFmpegPixelFormatMap(FFormat);
  if (format == PFMT_UNKNOWN) return AVERROR_PATCHWELCOME;
  if (FBits == 0) FBits = PixelFormatRow(format).bpp;
  FRowLength = int((int64_t(FBits) * par.width / 8 + 3) & ~int64_t(3));
  FBottomUp = FTag == kTopDown;
  if (!AllocPicture(FPicture, par.width, par.height, format, false, true)) return AVERROR(ENOMEM);
  std::memset(FPicture.data[0], 0, size_t(FPicture.buffer_size));
  FParams = {};
  FParams.name = "Raw video";
  FParams.type = AVMEDIA_TYPE_VIDEO;
  FParams.width = par.width;
  FParams.height = par.height;
  FParams.pix_fmt = FFormat;
  return 0;
}

int64_t TRawVideoDecoder::PictureBytes() const {
  const int64_t w = FPicture.width, h = FPicture.height;
  if (IsPlanarYuv(FFormat)) {
    const TPixelFormatInformation& row = PixelFormatInfo(FPicture);
    const int64_t cw = -(-w >> row.x_chroma_shift), ch = -(-h >> row.y_chroma_shift);
    return w * h + 2 * cw * ch;
  }
  const int64_t row_bytes = (int64_t(PixelFormatInfo(FPicture).bpp) * w + 7) / 8;
  return int64_t(FRowLength) * (h - 1) + row_bytes;
}

int TRawVideoDecoder::CopyPacket(const AVPacket& packet) {
  // The rows below are read only when the whole picture is there.
  if (packet.size < PictureBytes()) return AVERROR_INVALIDDATA;
  const int w = FPicture.width, h = FPicture.height;
  if (IsPlanarYuv(FFormat) || IsPacked422(FFormat)) {
    TQelPictureBase src = FPicture;
    src.own_buffer = false;
    src.data[0] = packet.data;
    if (IsPlanarYuv(FFormat)) {
      const TPixelFormatInformation& row = PixelFormatInfo(FPicture);
      const int cw = -(-w >> row.x_chroma_shift), ch = -(-h >> row.y_chroma_shift);
      src.linesize[0] = w;
      src.linesize[1] = src.linesize[2] = cw;
      src.data[1] = packet.data + int64_t(w) * h;
      src.data[2] = src.data[1] + int64_t(cw) * ch;
    } else {
      src.linesize[0] = FRowLength;
    }
    if (!FGuessed || !RemapPictureLevels(src, FPicture, 0, h)) CopyPictureStripe(src, FPicture, 0, h);
    return 0;
  }
  const size_t row_bytes = (size_t(PixelFormatInfo(FPicture).bpp) * size_t(w) + 7) / 8;
  for (int y = 0; y < h; ++y) {
    const int from = FBottomUp ? h - 1 - y : y;
    std::memcpy(FPicture.data[0] + int64_t(y) * FPicture.linesize[0], packet.data + int64_t(from) * FRowLength,
                row_bytes);
  }
  return 0;
}

int TRawVideoDecoder::send(const AVPacket* packet) {
  if (!FPicture.data[0]) return AVERROR(EINVAL);
  if (!packet || packet->size == 0) {
    FDraining = true;
    return 0;
  }
  if (!FPending.empty()) return AVERROR(EAGAIN);
  if (FFormat == AV_PIX_FMT_PAL8 && FBits == 4 && (FTag == 0 || FTag == kMovRaw)) return -1;
  if (FFormat == AV_PIX_FMT_PAL8) {
    size_t size = 0;
    if (const uint8_t* pal = Avcodec().av_packet_get_side_data(packet, AV_PKT_DATA_PALETTE, &size))
      std::memcpy(FPalette.data(), pal, std::min(size, FPalette.size()));
  }
  if (CopiesDepth(FBits)) {
    if (const int err = CopyPacket(*packet); err < 0) return err;
  }
  FPending.push_back({packet->pts, packet->dts});
  return 0;
}

int TRawVideoDecoder::receive(AVFrame* frame) {
  if (FPending.empty()) return FDraining ? AVERROR_EOF : AVERROR(EAGAIN);
  const TAvutilEntries& util = Avutil();
  const size_t bytes = size_t(FPicture.buffer_size) + FPalette.size();
  auto* block = static_cast<uint8_t*>(util.av_malloc(bytes));
  if (!block) return AVERROR(ENOMEM);
  AVBufferRef* buf = util.av_buffer_create(block, bytes, FreeBlock, nullptr, 0);
  if (!buf) {
    util.av_free(block);
    return AVERROR(ENOMEM);
  }
  std::memcpy(block, FPicture.data[0], size_t(FPicture.buffer_size));
  frame->buf[0] = buf;
  for (int i = 0; i < 4; ++i) {
    frame->data[i] = FPicture.data[i] ? block + (FPicture.data[i] - FPicture.data[0]) : nullptr;
    frame->linesize[i] = FPicture.data[i] ? FPicture.linesize[i] : 0;
  }
  if (FFormat == AV_PIX_FMT_PAL8) {
    frame->data[1] = block + FPicture.buffer_size;
    frame->linesize[1] = 4;
    std::memcpy(frame->data[1], FPalette.data(), FPalette.size());
  }
  frame->extended_data = frame->data;
  frame->format = FFormat;
  frame->width = FPicture.width;
  frame->height = FPicture.height;
  frame->key_frame = 1;
  frame->pict_type = AV_PICTURE_TYPE_I;
  frame->pts = frame->best_effort_timestamp = FPending.front().pts;
  frame->pkt_dts = FPending.front().pkt_dts;
  FPending.pop_front();
  return 0;
}

void TRawVideoDecoder::flush() {
  FPending.clear();
  FDraining = false;
}

void TRawVideoDecoder::close() {
  flush();
  if (FPicture.data[0]) FreePicture(FPicture);
  FPicture = {};
  FPalette.fill(0);
}

void RegisterRawVideoDecoder() {
  static const TAvComponent kRecord = [] {
    TAvComponent r{EFFMPEG_REGISTER_TYPE::FFRT_CODEC, "Raw video", {AV_CODEC_ID_RAWVIDEO}};
    r.make_decoder = [] { return std::make_unique<TRawVideoDecoder>(); };
    return r;
  }();
  RegisterAvComponent(kRecord, true);
}
