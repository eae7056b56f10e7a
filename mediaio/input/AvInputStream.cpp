#include "mediaio/input/AvInputStream.h"

#include "foundation/log/Log.h"
#include "mediaio/input/AvInputFile.h"
#include "mediaio/input/AvTime.h"

TAV_Input_Stream::TAV_Input_Stream(TCollection* Collection) : Tinput_stream(Collection) {}

TAV_Input_Stream::~TAV_Input_Stream() = default;

TAv_input_file* TAV_Input_Stream::av_file() const { return dynamic_cast<TAv_input_file*>(container()); }

bool TAV_Input_Stream::open_decoder(int threads, bool With_Log) {
  close_decoder();
  if (!st || !st->codecpar) return false;
  DecoderOptions options;
  options.pkt_timebase = st->time_base;
  options.threads = threads;
  if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) options.request_sample_fmt = AV_SAMPLE_FMT_FLT;
  if (const TAv_input_file* file = av_file()) options.workaround_bugs = file->workaround_bugs();
  FDecoder = TAvFrameDecoder::Open(st->codecpar->codec_id, *st->codecpar, options);
  decoder_opened = FDecoder != nullptr;
  if (!decoder_opened && With_Log)
    AddToLog(LK_ERROR, QStringLiteral("Error while opening decoder for stream #%1").arg(Index() + 1));
  return decoder_opened;
}

void TAV_Input_Stream::close_decoder() {
  FDecoder.reset();
  decoder_opened = false;
}

bool TAV_Input_Stream::get_scaled_timing(const AVPacket& Pkt, int64_t& Timing) const {
  if (!st) return false;
  int64_t t;
  if (Pkt.dts != AV_NOPTS_VALUE && Pkt.dts >= 0 && (Pkt.pts == AV_NOPTS_VALUE || Pkt.pts <= 0 || Pkt.dts <= Pkt.pts))
    t = Pkt.dts;
  else if (Pkt.pts != AV_NOPTS_VALUE && Pkt.pts >= 0)
    t = Pkt.pts;
  else
    return false;
  Timing = ToMicroseconds(t, st->time_base);
  return Timing != AV_NOPTS_VALUE;
}

void TAV_Input_Stream::Init() {
  nb_frames_read = nb_frames_decoded = nb_images_displayed = nb_frames_failed = 0;
  current_dts = next_dts = current_duration = 0;
  disc_count = pulldown_fields_added = 0;
  first_kf_received = false;
}

bool TAV_Input_Stream::enough_frames() const {
  switch (Fstream_type) {
    case AVMEDIA_TYPE_VIDEO: {
      const bool steady = FWidth && FHeight && Fframe_rate >= 23.5 && Fframe_rate <= 30.5 && Fpulldown_rate == 0;
      return nb_images_displayed >= (steady ? 6u : 200u);
    }
    case AVMEDIA_TYPE_AUDIO:
      if (FCodec_ID == AV_CODEC_ID_AC3 || FCodec_ID == AV_CODEC_ID_DTS)
        return nb_frames_read >= (Fneed_parsing ? 12u : 1u);
      return nb_frames_decoded >= 1;
    default: return true;
  }
}

bool TAV_Input_Stream::in_timings() const {
  return (Fstream_type == AVMEDIA_TYPE_VIDEO || Fstream_type == AVMEDIA_TYPE_AUDIO) && !FDiscard && !FUnsupported;
}

bool TAV_Input_Stream::resolution_changed() const {
  if (!FDecoder) return false;
  const DecodedParams& p = FDecoder->Params();
  return p.width != FWidth || p.height != FHeight || p.pix_fmt != Fpix_fmt;
}

int TAV_Input_Stream::decode(const AVPacket* Pkt, const TAvFrameDecoder::TFrameSink& sink) {
  if (!FDecoder) return AVERROR(EINVAL);
  const int frames = FDecoder->Decode(Pkt, sink);
  if (frames < 0)
    ++nb_frames_failed;
  else
    nb_frames_decoded += static_cast<uint32_t>(frames);
  return frames;
}

int TAV_Input_Stream::decode_audio(const AVPacket* Pkt, AVSampleFormat out, std::vector<TAvDecodedAudio>& chunks) {
  if (!st || !st->codecpar) return AVERROR(EINVAL);
  int refused = 0;
  const AVCodecID codec = st->codecpar->codec_id;
  const int frames = decode(Pkt, [&](const AVFrame& frame) {
    TAvDecodedAudio audio;
    if (MakeDecodedAudio(frame, codec, out, st->time_base, audio))
      chunks.push_back(std::move(audio));
    else
      ++refused;
  });
  if (frames < 0) return frames;
  // A frame that cannot be labelled truthfully is left out, never passed on as another format.
  return refused ? AVERROR(ENOSYS) : frames;
}
