/*
 * Takes one output stream from its option lines to written packets. open_encoder finds the codec,
 * builds a context for audio or video, opens it and adds a stream to the muxer; after that each
 * encode_frame call handles one frame, and encode_last_frame fetches what the encoder still holds.
 * Encoded and raw packets alike leave through WritePacket. The option list is also written to:
 * SetupAudio stores the sample format it settled on. An encoder that failed to open leaves
 * Fencoder_opened false, which turns the later calls into no-ops.
 */
#include "mediaio/encode/FFmpegOutputStream.h"

#include <cmath>

#include "foundation/log/Log.h"
#include "mediaio/encode/AvEncoderBase.h"
#include "mediaio/encode/AvOptionList.h"
#include "mediaio/encode/TickMeter.h"
#include "media/ff/AvHelpers.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/CodecIds.h"
#include "mediaio/input/AvSampleConverter.h"

namespace {

// The first line with the name wins; spaces around name and value are dropped, and lines without a
// name before "=" are ignored.
QString OptionValue(const QStringList& options, const QString& name) {
  for (const QString& line : options) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq > 0 && line.left(eq).trimmed() == name) return line.mid(eq + 1).trimmed();
  }
  return QString();
}

// Replaces the first matching line, the same one OptionValue would read, or appends a new one.
void SetOptionValue(QStringList& options, const QString& name, const QString& value) {
  for (QString& line : options) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq > 0 && line.left(eq).trimmed() == name) {
      line = name + u'=' + value;
      return;
    }
  }
  options << name + u'=' + value;
}

// The speaker layout a channel count has always meant here (WAVEFORMATEXTENSIBLE masks).
uint64_t ChannelMaskFor(int64_t channels) {
  static_assert(AV_CH_LAYOUT_2_1 == 0x103 && AV_CH_LAYOUT_4POINT0 == 0x107 && AV_CH_LAYOUT_5POINT0 == 0x607 &&
                AV_CH_LAYOUT_5POINT1 == 0x60F && AV_CH_LAYOUT_7POINT0 == 0x637 && AV_CH_LAYOUT_7POINT1 == 0x63F);
  switch (channels) {
    case 1: return AV_CH_LAYOUT_MONO;
    case 2: return AV_CH_LAYOUT_STEREO;
    case 3: return AV_CH_LAYOUT_2_1;
    case 4: return AV_CH_LAYOUT_4POINT0;
    case 5: return AV_CH_LAYOUT_5POINT0;
    case 6: return AV_CH_LAYOUT_5POINT1;
    case 7: return AV_CH_LAYOUT_7POINT0;
    case 8: return AV_CH_LAYOUT_7POINT1;
    // Zero means no fixed layout, and SetupAudio then works from the bare count.
    default: return 0;
  }
}

// Interleaved samples of these formats can be turned into any layout of them; 64-bit
// integers cannot.
bool CanFeed(AVSampleFormat format) { return IsAvOutputSampleFormat(Avutil().av_get_packed_sample_fmt(format)); }

// The format the encoder gets for interleaved input in: in itself, its planar twin,
// else the first of the codec's list that can be fed.
AVSampleFormat EncoderSampleFormat(const AVCodec* codec, AVSampleFormat in) {
  if (CodecSupportsSampleFmt(codec, in)) return in;
  // Float input for a codec that lists only planar float ends here, needing no change of sample
  // type. 16-bit input for that codec falls through to the next loop and is converted.
  for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
    if (Avutil().av_get_packed_sample_fmt(*f) == in) return *f;
  for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
    if (CanFeed(*f)) return *f;
  return AV_SAMPLE_FMT_NONE;
}

}  // namespace

// -1 marks an id not chosen yet; open_encoder fills it in.
TFFmpegOutputStream::TFFmpegOutputStream(TCollection* Collection) : TBase_OutputStream(Collection) { Fstream_id = -1; }

TFFmpegOutputStream::~TFFmpegOutputStream() { close_encoder(); }

// Counts the streams of the same type that stand before this one: in video, audio, audio the last
// gets 1.
int TFFmpegOutputStream::InType_Index() const {
  const TCollection* c = Collection();
  if (!c) return 0;
  int n = 0;
  for (int i = 0; i < c->Count() && c->Item(i) != this; ++i)
    if (static_cast<const TFFmpegOutputStream*>(c->Item(i))->codec_type() == Fcodec_type) ++n;
  return n;
}

// Start time of the current frame in seconds: frame 10 at 1/25 is 0.4, and next_pts gives 0.44. A
// zero denominator means no frame time is known yet, and the answer is 0.
double TFFmpegOutputStream::current_pts() const {
  return Fframe_time.den ? static_cast<double>(Fcurrent_frame) * Fframe_time.num / Fframe_time.den : 0;
}

double TFFmpegOutputStream::next_pts() const {
  return Fframe_time.den ? static_cast<double>(Fcurrent_frame + 1) * Fframe_time.num / Fframe_time.den : 0;
}

bool TFFmpegOutputStream::next_frame() {
  if (completed()) return false;
  ++Fcurrent_frame;
  return true;
}

bool TFFmpegOutputStream::FindCodec() {
  Fcodec = FindAvEncoderByName(Fcodec_id);
  if (!Fcodec) {
    // FFmpeg names its MP3 encoder "libmp3lame", so the profile's "MP3" is found by id.
    const AVCodecID id = CodecIdFromName(Fcodec_id);
    if (id != AV_CODEC_ID_NONE) Fcodec = Avcodec().avcodec_find_encoder(id);
  }
  if (!Fcodec) AddToLog(LK_ERROR, QStringLiteral("No encoder found for codec %1").arg(Fcodec_id));
  return Fcodec != nullptr;
}

bool TFFmpegOutputStream::open_encoder() {
  // Opening again starts from nothing, so no context or packet of an earlier run remains.
  close_encoder();
  if (!FAvEncoder || !FAvEncoder->format_context()) return false;
  if (Fstream_id < 0) Fstream_id = InType_Index();
  if (Fcodec_id.isEmpty()) Fcodec_id = OptionValue(Foptions, QStringLiteral("codec"));
  if (!FindCodec()) return false;
  // A stream without a set type takes the codec's; a set type has to agree with it.
  if (Fcodec_type == -1) Fcodec_type = Fcodec->type;
  if (Fcodec_type != Fcodec->type) {
    AddToLog(
        LK_ERROR,
        QStringLiteral("Encoder %1 does not encode this stream's media type").arg(QString::fromLatin1(Fcodec->name)));
    return false;
  }
  bool ready = false;
  if (Fcodec_type == AVMEDIA_TYPE_AUDIO)
    ready = SetupAudio();
  else if (Fcodec_type == AVMEDIA_TYPE_VIDEO)
    ready = SetupVideo();
  else
    AddToLog(LK_ERROR, QStringLiteral("Only audio and video streams are encoded"));
  if (!ready || !OpenCodec()) {
    Fcontext.reset();
    return false;
  }
  Fencoder_opened = true;
  // Comes after OpenCodec because an encoder's frame size is known only once it is open.
  if (Fcodec_type == AVMEDIA_TYPE_AUDIO)
    PrepareAudioFrames();
  else
    PrepareVideoFrames();
  Fpacket = MakeAvPacket();
  Fcurrent_frame = Fframes_written = Fsamples_written = Ffailed_frames = 0;
  Fflushed = false;
  return true;
}

// A fresh context of the codec with the stream's option lines applied.
static TAvCodecContextPtr MakeContext(const AVCodec* codec, const QStringList& options) {
  TAvCodecContextPtr context(Avcodec().avcodec_alloc_context3(codec));
  // Caught in encode, which logs it and closes everything.
  if (!context) throw EQelError("out of memory for an encoder context");
  ApplyAvOptions(context.get(), options);
  return context;
}

// Settles two formats: Fsample_fmt, the packed one the caller delivers, and the one the encoder
// receives. The codec may be exchanged on the way, so the context is made only after that choice.
bool TFFmpegOutputStream::SetupAudio() {
  const TAvutilEntries& util = Avutil();
  // FFmpeg 5 has no "sample_fmt" option any more: it names the caller's format here.
  AVSampleFormat in = util.av_get_sample_fmt(OptionValue(Foptions, QStringLiteral("sample_fmt")).toUtf8().constData());
  // Without a usable option the codec's first format decides, reduced to its packed form: planar
  // float asks the caller for interleaved float.
  if (in == AV_SAMPLE_FMT_NONE) in = Fcodec->sample_fmts ? Fcodec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  in = util.av_get_packed_sample_fmt(in);
  if (!CanFeed(in)) in = AV_SAMPLE_FMT_S16;
  // The settled name replaces the option, so anyone reading the options finds the format to
  // deliver.
  SetOptionValue(Foptions, QStringLiteral("sample_fmt"), QString::fromLatin1(util.av_get_sample_fmt_name(in)));
  Fsample_fmt = in;

  // Another encoder that takes the format directly is preferred to converting the samples.
  if (!CodecSupportsSampleFmt(Fcodec, in))
    if (const AVCodec* other = FindAvEncoderForSampleFmt(Fcodec_id, in)) Fcodec = other;
  const AVSampleFormat encoder_format = EncoderSampleFormat(Fcodec, in);
  if (encoder_format == AV_SAMPLE_FMT_NONE) {
    AddToLog(LK_ERROR,
             QStringLiteral("Encoder %1 takes no sample format that %2 samples convert to")
                 .arg(QString::fromLatin1(Fcodec->name), QString::fromLatin1(util.av_get_sample_fmt_name(in))));
    return false;
  }

  Fcontext = MakeContext(Fcodec, Foptions);
  AVCodecContext* c = Fcontext.get();
  int64_t channels = 0;
  // Leaves channels at 0 when the context has no such option, and the layout's own count is used
  // instead.
  util.av_opt_get_int(c, "ac", 0, &channels);
  if (channels <= 0) channels = c->ch_layout.nb_channels;
  if (channels <= 0 || c->sample_rate <= 0) {
    AddToLog(LK_ERROR, QStringLiteral("Audio stream without channel count or sample rate"));
    return false;
  }
  // For one to eight channels the table overrides a layout from the options; 6 channels become
  // 5.1.
  if (const uint64_t mask = ChannelMaskFor(channels)) {
    util.av_channel_layout_uninit(&c->ch_layout);
    util.av_channel_layout_from_mask(&c->ch_layout, mask);
  } else if (c->ch_layout.nb_channels != channels) {
    // Releases what a custom layout may have allocated before the fields are overwritten.
    util.av_channel_layout_uninit(&c->ch_layout);
    c->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    c->ch_layout.nb_channels = static_cast<int>(channels);
  }
  c->sample_fmt = encoder_format;
  // One tick per sample, so Fsamples_written can serve as pts unchanged.
  c->time_base = AVRational{1, c->sample_rate};
  return true;
}

bool TFFmpegOutputStream::SetupVideo() {
  Fcontext = MakeContext(Fcodec, Foptions);
  AVCodecContext* c = Fcontext.get();
  if (c->pix_fmt == AV_PIX_FMT_NONE) c->pix_fmt = Fcodec->pix_fmts ? Fcodec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
  if (!CodecSupportsPixFmt(Fcodec, c->pix_fmt)) {
    const AVCodec* other = FindAvEncoderForPixFmt(Fcodec_id, c->pix_fmt);
    if (!other) {
      AddToLog(LK_ERROR, QStringLiteral("Encoder %1 does not take %2 pictures")
                             .arg(QString::fromLatin1(Fcodec->name),
                                  QString::fromLatin1(Avutil().av_get_pix_fmt_name(c->pix_fmt))));
      return false;
    }
    // The new context starts again from the options, which may not name a format, so the one
    // already chosen is carried across.
    const AVPixelFormat format = c->pix_fmt;
    Fcodec = other;
    Fcontext = MakeContext(Fcodec, Foptions);
    c = Fcontext.get();
    c->pix_fmt = format;
  }
  if (c->width <= 0 || c->height <= 0 || c->time_base.num <= 0 || c->time_base.den <= 0) {
    AddToLog(LK_ERROR, QStringLiteral("Video stream without picture size or time base"));
    return false;
  }
  // Refused here because the picture event could not describe such planes to the caller.
  if (FFmpegPixelFormatMap(c->pix_fmt) == PFMT_UNKNOWN) {
    AddToLog(LK_ERROR, QStringLiteral("Pictures of %1 can't be handed out")
                           .arg(QString::fromLatin1(Avutil().av_get_pix_fmt_name(c->pix_fmt))));
    return false;
  }
  // The inverse of the time base: 1001/30000 gives 30000/1001 pictures a second.
  c->framerate = AVRational{c->time_base.den, c->time_base.num};
  return true;
}

bool TFFmpegOutputStream::OpenCodec() {
  AVFormatContext* format = FAvEncoder->format_context();
  AVCodecContext* c = Fcontext.get();
  // Must be set before the codec opens. The codec's headers then go into its extradata, which is
  // copied to the stream below, instead of into the packets.
  if (format->oformat && (format->oformat->flags & AVFMT_GLOBALHEADER)) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (const int r = Avcodec().avcodec_open2(c, Fcodec, nullptr); r < 0) {
    AddToLog(LK_ERROR,
             QStringLiteral("Encoder %1 failed to open - %2").arg(QString::fromLatin1(Fcodec->name), AvErrorText(r)));
    return false;
  }
  // Added only after the codec has opened, so a refused encoder leaves no empty stream in the
  // file. The muxer context owns it.
  Fst = Avformat().avformat_new_stream(format, nullptr);
  if (!Fst || Avcodec().avcodec_parameters_from_context(Fst->codecpar, c) < 0) {
    AddToLog(LK_ERROR, QStringLiteral("Output stream can't be added"));
    return false;
  }
  Fst->id = Fstream_id;
  // Only a proposal: the muxer may pick another time base when it writes the header, hence the
  // rescaling in WritePacket.
  Fst->time_base = c->time_base;
  Fst->sample_aspect_ratio = c->sample_aspect_ratio;
  if (!Fiso639_2.isEmpty()) Avutil().av_dict_set(&Fst->metadata, "language", Fiso639_2.toUtf8().constData(), 0);
  return true;
}

// Can be called repeatedly; only the first call after an opening answers true. Fst is merely
// forgotten, since it is freed with the muxer context.
bool TFFmpegOutputStream::close_encoder() {
  const bool was_open = Fencoder_opened;
  Fencoder_opened = false;
  Fcontext.reset();
  Fframe.reset();
  Fpacket.reset();
  Fsample_buffer.clear();
  Fpicture = TQelPictureBase{};
  Fst = nullptr;
  return was_open;
}

bool TFFmpegOutputStream::encode_frame() {
  if (!Fencoder_opened || completed()) return false;
  return Fcodec_type == AVMEDIA_TYPE_AUDIO ? EncodeAudio() : EncodeVideo();
}

int TFFmpegOutputStream::SendFrame(const AVFrame* frame) { return Avcodec().avcodec_send_frame(Fcontext.get(), frame); }

// Sends one frame, or null to start draining, then collects each packet that is ready. One frame
// may yield none, when the encoder delays its output, or several.
bool TFFmpegOutputStream::Encode(const AVFrame* frame) {
  const TAvcodecEntries& av = Avcodec();
  TTickMeter meter(encode_ticks);
  int r = SendFrame(frame);
  // An encoder already drained answers a further null with end of file, which is no failure.
  bool ok = r >= 0 || (!frame && r == AVERROR_EOF);
  if (!ok)
    AddToLog(LK_ERROR,
             QStringLiteral("Encoder %1 refused a frame - %2").arg(QString::fromLatin1(Fcodec->name), AvErrorText(r)));
  // Runs even after a refused frame, so packets finished earlier still reach the file.
  for (;;) {
    r = av.avcodec_receive_packet(Fcontext.get(), Fpacket.get());
    // Either more input is needed or the encoder is empty; both end the loop normally.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    if (r < 0) {
      ok = false;
      break;
    }
    // WritePacket measures its own time, which would otherwise be counted as encoding too.
    meter.Pause();
    if (!WritePacket(Fpacket.get())) ok = false;
    meter.Resume();
  }
  return ok;
}

bool TFFmpegOutputStream::WritePacket(AVPacket* packet) {
  packet->stream_index = Fst->index;
  // From encoder ticks to muxer ticks: 1024 at 1/48000 becomes 1920 at 1/90000.
  Avcodec().av_packet_rescale_ts(packet, Fcontext->time_base, Fst->time_base);
  if (Fcodec_type == AVMEDIA_TYPE_AUDIO) packet->flags |= AV_PKT_FLAG_KEY;
  TTickMeter meter(muxing_ticks);
  // Takes over the packet's data and leaves the packet blank, so Fpacket can be filled again
  // without being released here. The muxer may hold data back until it can order the streams.
  const int r = Avformat().av_interleaved_write_frame(FAvEncoder->format_context(), packet);
  if (r < 0) AddToLog(LK_ERROR, QStringLiteral("Packet can't be written - %1").arg(AvErrorText(r)));
  return r >= 0;
}

// Both EncodeAudio and RunLoop may call this. The flag is set before draining, so it happens once,
// and a repeated call simply answers true.
bool TFFmpegOutputStream::encode_last_frame() {
  if (!Fencoder_opened || Fflushed) return true;
  Fflushed = true;
  if (!Fframe) return true;  // raw PCM goes to the muxer as it comes
  const bool ok = Encode(nullptr);
  // Reports once more for video, because the delayed pictures have added to the encoding and
  // muxing times.
  if (Fcodec_type == AVMEDIA_TYPE_VIDEO && OnProgress)
    OnProgress(FAvEncoder, Fcurrent_frame, Ftotal_frames, render_ticks, encode_ticks, muxing_ticks);
  return ok;
}
