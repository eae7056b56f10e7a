/*
 * Decodes COOK and SIPR packets through the entry points of a loaded codec library. open fills the
 * init record, and OpenCodec makes the library's calls in order: access path, open, init, then the
 * flavor for SIPR. send has DecodeBlock append each block's samples to one buffer, which waits in
 * FPending until receive takes it. The record, extradata and bit rate stay in members because
 * DecodeBlock runs OpenCodec again when the library throws.
 */
#include "media/realaudio/RealAudioDecoder.h"

#include <QString>
#include <algorithm>

#include "media/ff/AvLibraries.h"
#include "media/realaudio/RealAudioModules.h"
#include "media/registry/AvRegistry.h"

namespace {

// Room for one block's samples; the decoders never give more.
constexpr uint32_t kBlockOutput = 64 * 1024;

// The text is passed as an argument and not as the format, so a percent sign in it prints as it
// stands.
void LogError(const QString& text) { Avutil().av_log(nullptr, AV_LOG_ERROR, "%s\n", text.toUtf8().constData()); }

QString Hex8(uint32_t v) { return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')); }

}  // namespace

// At the edges, 5752 gives 2 but 5753 gives 0, and 7496 gives 0 but 7497 gives 1. A bit rate of 0
// gives 2.
int SiprFlavor(int64_t bit_rate) {
  if (bit_rate < 5753) return 2;
  if (bit_rate <= 7496) return 0;
  if (bit_rate <= 12248) return 1;
  return 3;
}

int TRealAudioDecoder::OpenCodec() {
  const std::string folder = FLib->Folder();
  if (FLib->SetDLLAccessPath) FLib->SetDLLAccessPath(("DT_Codecs=" + folder).c_str());
  const uint32_t opened =
      FLib->RAOpenCodec2 ? FLib->RAOpenCodec2(&FHandle, folder.c_str()) : FLib->RAOpenCodec(&FHandle);
  if (opened) {
    LogError(QStringLiteral("RA decoder: Open failed, error code: %1").arg(Hex8(opened)));
    return AVERROR(ENOENT);
  }
  if (const uint32_t err = FLib->RAInitDecoder(FHandle, &FRecord)) {
    LogError(QStringLiteral("RA decoder: init decoder failed, error code: %1").arg(Hex8(err)));
    return AVERROR(ENOENT);
  }
  // The flavor comes after init because the sipr module opens its FFmpeg context only when the
  // flavor is set.
  if (FId == AV_CODEC_ID_SIPR) {
    const int flavor = SiprFlavor(FBitRate);
    if (const uint32_t err = FLib->RASetFlavor(FHandle, uint16_t(flavor)))
      LogError(QStringLiteral("RA decoder: set flavor %1 failed, error code: %2").arg(flavor).arg(Hex8(err)));
  }
  return 0;
}

int TRealAudioDecoder::open(const AVCodecParameters& par, const DecoderOptions&) {
  // Allows a second open on the same object, and empties FExtradata, which is filled below only if
  // the stream has extradata.
  close();
  if (par.codec_id != AV_CODEC_ID_COOK && par.codec_id != AV_CODEC_ID_SIPR) return AVERROR(EINVAL);
  FId = par.codec_id;
  const std::string file = FId == AV_CODEC_ID_COOK ? "cook3260.dll" : "sipr3260.dll";
  int code = 0;
  FLib = TRealAudioLibrary::Acquire(file, code);
  if (!FLib) {
    // Code 0 means the library loaded but lacks an entry point, which selects the second message.
    if (code)
      LogError(QStringLiteral("Real audio support DLL (%1) not found - load code %2")
                   .arg(QString::fromStdString(file))
                   .arg(code));
    else
      LogError(QStringLiteral("Invalid Real audio support DLL (%1)- Some exports are missing")
                   .arg(QString::fromStdString(file)));
    return AVERROR(ENOENT);
  }
  if (par.extradata && par.extradata_size > 0) FExtradata.assign(par.extradata, par.extradata + par.extradata_size);
  FRecord = {};
  FRecord.sample_rate = uint32_t(std::max(par.sample_rate, 0));
  FRecord.sample_width = uint16_t(par.bits_per_raw_sample ? par.bits_per_raw_sample : 16);
  FRecord.channels = uint16_t(std::max(par.ch_layout.nb_channels, 0));
  FRecord.quality = 100;
  FRecord.bits_per_frame = FRecord.packet_size = uint32_t(std::max(par.block_align, 0));
  FRecord.extradata_len = uint32_t(FExtradata.size());
  // Points into FExtradata, so that vector must not change until close: OpenCodec may read it
  // again in mid-stream.
  FRecord.extradata = FExtradata.data();
  FBitRate = par.bit_rate;
  // A failed init leaves FHandle set, and close gives it back.
  if (const int err = OpenCodec(); err < 0) {
    close();
    return err;
  }
  FParams = {};
  FParams.name = FId == AV_CODEC_ID_COOK ? "real_audio" : "sipr";
  FParams.type = AVMEDIA_TYPE_AUDIO;
  FParams.sample_rate = par.sample_rate;
  FParams.channels = FRecord.channels;
  FParams.sample_fmt = AV_SAMPLE_FMT_S16;
  return 0;
}

int TRealAudioDecoder::DecodeBlock(const uint8_t* block, std::vector<uint8_t>& out) {
  const size_t at = out.size();
  // Grows by the largest block and is cut back below: with 1000 bytes present and 640 decoded, the
  // size goes to 66536 and then to 1640.
  out.resize(at + kBlockOutput);
  uint32_t length = kBlockOutput;
  try {
    // An error code makes the block add nothing, whereas an exception makes it add silence.
    if (FLib->RADecode(FHandle, block, FRecord.packet_size, out.data() + at, &length, uint32_t(-1))) length = 0;
  } catch (...) {
    // The library failed inside: it starts afresh and the block becomes silence.
    FLib->RAFreeDecoder(FHandle);
    FLib->RACloseCodec(FHandle);
    FHandle = nullptr;
    length = std::min(FFirstOutput, kBlockOutput);
    std::fill_n(out.begin() + long(at), length, uint8_t(0));
    if (OpenCodec() < 0) FHandle = nullptr;
  }
  length = std::min(length, kBlockOutput);
  // Stays 0 until a block gives samples, so a failure before that adds no silence.
  if (!FFirstOutput) FFirstOutput = length;
  out.resize(at + length);
  return 0;
}

int TRealAudioDecoder::send(const AVPacket* packet) {
  if (!FLib || !FHandle) return AVERROR(EINVAL);
  if (!packet || packet->size == 0) {
    FPending.Drain();
    return 0;
  }
  if (FPending.Busy()) return AVERROR(EAGAIN);
  const int block = int(FRecord.packet_size);
  if (block <= 0) return AVERROR_INVALIDDATA;
  std::vector<uint8_t> pcm;
  // A tail shorter than a block is dropped: with 60-byte blocks, a 150-byte packet is decoded at 0
  // and 60 and its last 30 bytes are left. If the handle is lost, the loop stops and later sends
  // return EINVAL.
  for (int at = 0; at + block <= packet->size && FHandle; at += block) DecodeBlock(packet->data + at, pcm);
  FPending.Push(std::move(pcm), FRecord.channels, packet->pts);
  return 0;
}

int TRealAudioDecoder::receive(AVFrame* frame) {
  return FPending.Receive(frame, FRecord.channels, int(FRecord.sample_rate));
}

// Only output not yet received is dropped; the library's decoding state is left alone.
void TRealAudioDecoder::flush() { FPending.Clear(); }

void TRealAudioDecoder::close() {
  flush();
  // The handle is given back before FLib is released, since these calls go through the binding.
  // RACloseCodec destroys the handle, so it comes last.
  if (FLib && FHandle) {
    FLib->RAFreeDecoder(FHandle);
    FLib->RACloseCodec(FHandle);
  }
  FHandle = nullptr;
  FLib.reset();
  FExtradata.clear();
  FFirstOutput = 0;
}

void RegisterRealAudioDecoders() {
  static const TAvComponent kRecords[] = {
      [] {
        TAvComponent r{EFFMPEG_REGISTER_TYPE::FFRT_CODEC, "real_audio", {AV_CODEC_ID_COOK}};
        r.make_decoder = [] { return std::make_unique<TRealAudioDecoder>(); };
        return r;
      }(),
      [] {
        TAvComponent r{EFFMPEG_REGISTER_TYPE::FFRT_CODEC, "sipr", {AV_CODEC_ID_SIPR}};
        r.make_decoder = [] { return std::make_unique<TRealAudioDecoder>(); };
        return r;
      }(),
  };
  // open loads its library by name, so the modules have to be registered before a decoder is
  // opened.
  RegisterRealAudioModules();
  // FFmpeg decodes both natively; these serve only when it cannot.
  for (const TAvComponent& record : kRecords) RegisterAvComponent(record, false);
}
