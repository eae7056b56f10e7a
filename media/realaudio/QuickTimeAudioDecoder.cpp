#include "media/realaudio/QuickTimeAudioDecoder.h"

#include "media/ff/AvLibraries.h"
#include "media/realaudio/QuickTimeModules.h"
#include "media/registry/AvRegistry.h"

namespace {

void QtLogError(const QString& text) { Avutil().av_log(nullptr, AV_LOG_ERROR, "%s\n", text.toUtf8().constData()); }

QString QtHex8(int32_t v) { return QStringLiteral("%1").arg(uint32_t(v), 8, 16, QLatin1Char('0')); }

uint32_t QtReversed(uint32_t tag) { return (tag & 0xFF) << 24 | (tag & 0xFF00) << 8 | (tag >> 8 & 0xFF00) | tag >> 24; }

}  // namespace

int TQuickTimeAudioDecoder::Fail(const QString& line) {
  QtLogError(line);
  close();
  return AVERROR(ENOENT);
}

int TQuickTimeAudioDecoder::open(const AVCodecParameters& par, const DecoderOptions&) {
  close();
  if (par.codec_id != AV_CODEC_ID_QCELP && par.codec_id != AV_CODEC_ID_QDM2) return AVERROR(EINVAL);
  TQuickTimeLibrary::EFailed failed;
  int code = 0;
  FLib = TQuickTimeLibrary::Acquire(failed, code);
  if (!FLib) {
    if (failed == TQuickTimeLibrary::EFailed::Qts)
      return Fail(
          QStringLiteral("Quicktime support module (QuickTime.qts) not found or invalid - load code %1").arg(code));
    return Fail(QStringLiteral("Quicktime support DLL (qtmlclient.dll) not found or invalid - load code %1").arg(code));
  }
  if (const int32_t err = FLib->InitializeQTML(22))
    return Fail(QStringLiteral("QCELP decoder: init decoder failed, error code: %1").arg(QtHex8(err)));
  const int channels = par.ch_layout.nb_channels;
  FInput = {};
  if (par.codec_id == AV_CODEC_ID_QCELP)
    FInput.format = par.codec_tag ? QtReversed(par.codec_tag) : FourCc("Qclp");
  else
    FInput.format = QtReversed(par.codec_tag);
  FInput.channels = int16_t(channels);
  FInput.sample_size = int16_t(par.frame_size);
  FInput.sample_rate = uint32_t(std::max(par.sample_rate, 0));
  FOutput = {};
  FOutput.format = FourCc("NONE");
  FOutput.channels = int16_t(channels);
  FOutput.sample_size = 16;
  FOutput.sample_rate = FInput.sample_rate;
  if (const int32_t err = FLib->SoundConverterOpen(&FInput, &FOutput, &FConverter)) {
    FConverter = nullptr;
    return Fail(QStringLiteral("QCELP decoder: init decoder failed, error code: %1").arg(QtHex8(err)));
  }
  if (par.extradata && par.extradata_size > 0) {
    const TSoundAtomInfo wave{par.extradata, uint32_t(par.extradata_size)};
    if (const int32_t err = FLib->SoundConverterSetInfo(FConverter, FourCc("wave"), &wave))
      QtLogError(QStringLiteral("QCELP decoder: init decoder extradata failed, error code: %1").arg(QtHex8(err)));
  }
  uint32_t frames = 0, in_bytes = 0, out_bytes = 0;
  const int32_t sizes = FLib->SoundConverterGetBufferSizes(
      FConverter, uint32_t(std::max(channels, 1)) * FInput.sample_rate * 2, &frames, &in_bytes, &out_bytes);
  // Without whole input frames nothing could be converted: the open fails here.
  if (sizes || frames == 0 || in_bytes == 0)
    return Fail(
        QStringLiteral("QCELP decoder: SoundConverterGetBufferSizes failed, error code: %1").arg(QtHex8(sizes)));
  FInFrameBytes = (in_bytes + frames - 1) / frames;
  FOutFrameBytes = out_bytes / frames;
  if (const int32_t err = FLib->SoundConverterBeginConversion(FConverter))
    return Fail(QStringLiteral("QCELP decoder: begin conversion failed, error code: %1").arg(QtHex8(err)));
  FParams = {};
  FParams.name = par.codec_id == AV_CODEC_ID_QCELP ? "qcelp" : "qdm2";
  FParams.type = AVMEDIA_TYPE_AUDIO;
  FParams.sample_rate = par.sample_rate;
  FParams.channels = channels;
  FParams.sample_fmt = AV_SAMPLE_FMT_S16;
  return 0;
}

int TQuickTimeAudioDecoder::send(const AVPacket* packet) {
  if (!FConverter) return AVERROR(EINVAL);
  if (!packet || packet->size == 0) {
    FPending.Drain();
    return 0;
  }
  if (FPending.Busy()) return AVERROR(EAGAIN);
  // Bytes after the last whole frame are not used.
  const uint32_t frames = uint32_t(packet->size) / FInFrameBytes;
  if (frames == 0) return 0;
  std::vector<uint8_t> pcm(size_t(frames) * FOutFrameBytes);
  uint32_t out_frames = 0, out_bytes = uint32_t(pcm.size());
  if (FLib->SoundConverterConvertBuffer(FConverter, packet->data, frames, pcm.data(), &out_frames, &out_bytes))
    return 0;
  pcm.resize(std::min<size_t>(out_bytes, pcm.size()));
  FPending.Push(std::move(pcm), FInput.channels, packet->pts);
  return 0;
}

int TQuickTimeAudioDecoder::receive(AVFrame* frame) {
  return FPending.Receive(frame, FInput.channels, int(FInput.sample_rate));
}

void TQuickTimeAudioDecoder::flush() { FPending.Clear(); }

void TQuickTimeAudioDecoder::close() {
  flush();
  if (FLib && FConverter) {
    uint32_t frames = 0, bytes = 0;
    FLib->SoundConverterEndConversion(FConverter, nullptr, &frames, &bytes);
    FLib->SoundConverterClose(FConverter);
  }
  FConverter = nullptr;
  FLib.reset();
  FInFrameBytes = FOutFrameBytes = 0;
}

void RegisterQuickTimeAudioDecoders() {
  const auto record = [](const char* name, AVCodecID id) {
    TAvComponent r{EFFMPEG_REGISTER_TYPE::FFRT_CODEC, name, {id}};
    r.make_decoder = [] { return std::make_unique<TQuickTimeAudioDecoder>(); };
    return r;
  };
  static const TAvComponent kRecords[] = {record("qcelp", AV_CODEC_ID_QCELP), record("qdm2", AV_CODEC_ID_QDM2)};
  RegisterQuickTimeModules();
  // FFmpeg decodes both natively; these serve only when it cannot.
  for (const TAvComponent& r : kRecords) RegisterAvComponent(r, false);
}
