// The probe of a file with video: a bounded number of packets of every stream are
// decoded to learn what containers do not say reliably (picture size, frame rate,
// pulldown, interlacing, sample format, start offsets).
#include <QFileInfo>
#include <cmath>
#include <limits>

#include "foundation/log/Log.h"
#include "media/fourcc/FourCC.h"
#include "media/ff/AvLibraries.h"
#include "mediaio/input/AvInputFile.h"
#include "media/registry/AvFormatInput.h"

namespace {

// The largest value, so the first std::min with a real time replaces it without a special case.
constexpr int64_t kUnset = std::numeric_limits<int64_t>::max();
constexpr int kPacketsPerStream = 150;
constexpr int kVideoAttempts = 10;

// Kinds without a text give an empty string, which keeps OpenProbeDecoders from logging them.
QString KindText(AVMediaType type) {
  switch (type) {
    case AVMEDIA_TYPE_VIDEO: return QStringLiteral("video");
    case AVMEDIA_TYPE_AUDIO: return QStringLiteral("audio");
    case AVMEDIA_TYPE_SUBTITLE: return QStringLiteral("subtitle");
    default: return {};
  }
}

}  // namespace

// A video or audio stream whose decoder will not open is marked unsupported, and the probe goes on
// with the rest. Subtitle streams get no decoder here; ProbePacket only counts their packets.
bool TAv_input_file::OpenProbeDecoders() {
  for (int i = 0; i < Fstreams->Count(); ++i) {
    TAV_Input_Stream* s = av_stream(i);
    s->SetPts_Offset(kUnset);
    s->Setopened(false);
    const AVMediaType type = s->st_stream_type();
    if (!s->Unsupported() && (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) && !s->open_decoder(1, false)) {
      s->SetUnsupported(true);
      s->Setdest_stream_index(255);
    }
    if (s->Unsupported()) {
      if (const QString kind = KindText(type); !kind.isEmpty())
        AddToLog(LK_WARNING, QStringLiteral("Stream #%1 (%2) - Codec tag \"%3\" unsupported")
                                 .arg(i)
                                 .arg(kind, FourCCToText(s->st->codecpar->codec_tag)));
      continue;
    }
    s->Init();
    // Asks the demuxer to deliver all packets of this stream, even if it was discarded before.
    s->st->discard = AVDISCARD_NONE;
  }
  return true;
}

// Reads packets until each stream reports enough frames, the input ends, the user cancels or the
// budget is spent. FinishProbe runs in all these cases, since it replaces the kUnset offsets and
// settles the frame rates.
bool TAv_input_file::Check_Video_Decoding_And_Search_Sync() {
  if (FSync_Ok || !FInput) return FSync_Ok;
  const int streams = Fstreams->Count();
  const bool flv = Ffile_type == QLatin1String("flv");
  const int budget = kPacketsPerStream * streams * (flv ? 4 : 1);
  Fstart_Pts = Fstart_Dts = kUnset;
  OpenProbeDecoders();
  TAvPacketPtr pkt = MakeAvPacket();
  bool sync = false;
  int count = 0, video_attempts = 0;
  for (;;) {
    if (!read_packet(pkt)) break;
    const int index = pkt->stream_index;
    TAV_Input_Stream* s = index >= 0 && index < streams ? av_stream(index) : nullptr;
    if (s && !s->Unsupported()) {
      ++count;
      ProbePacket(*pkt, *s, video_attempts);
      sync = true;
      for (int i = 0; i < streams && sync; ++i) sync = av_stream(i)->enough_frames();
    }
    Avcodec().av_packet_unref(pkt.get());
    // Only packets of supported streams are counted. With two streams the budget is 300, or 1200
    // for flv: the loop ends after 301 packets if more than 10 video packets were decoded without
    // error, and after 4801 regardless.
    if (sync || FCancelRequested || (count > budget && video_attempts > kVideoAttempts) || count > 16 * budget) break;
  }
  close_decoders();
  FSync_Ok = sync;
  FinishProbe();
  return FSync_Ok;
}

void TAv_input_file::ProbePacket(AVPacket& pkt, TAV_Input_Stream& s, int& video_attempts) {
  const AVMediaType type = s.st_stream_type();
  if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) {
    ++s.nb_frames_read;
    return;
  }
  const AVRational tb = s.st->time_base;
  if (pkt.dts != AV_NOPTS_VALUE && pkt.dts >= 0) {
    // A step back of more than one second marks the timing as bad. With a time base of 1/90000 and
    // current_dts 200000, a dts of 100000 is flagged (190000 is still below), but 120000 is not.
    const int64_t second = tb.den / std::max(tb.num, 1);
    if (AddTime(pkt.dts, second) < s.current_dts) s.Setbad_demux_timing(true);
    s.current_dts = pkt.dts;
  }
  int64_t t = 0;
  if (s.get_scaled_timing(pkt, t)) {
    ++s.nb_frames_read;
    // The smallest time counts, not the first, because packets can arrive out of presentation
    // order.
    s.SetPts_Offset(std::min(s.Pts_Offset(), t));
    Fstart_Pts = std::min(Fstart_Pts, s.Pts_Offset());
  }
  if (type == AVMEDIA_TYPE_AUDIO)
    ProbeAudio(pkt, s);
  else
    ProbeVideo(pkt, s, video_attempts);
}

void TAv_input_file::ProbeAudio(AVPacket& pkt, TAV_Input_Stream& s) {
  s.SetFrameSize(std::max(s.FrameSize(), pkt.size));
  s.decode(&pkt, [&](const AVFrame& frame) {
    // Cleared only once a frame really decodes; FinishProbe marks audio that still needs parsing
    // as unsupported.
    s.Setneed_parsing(false);
    if (s.Channels() == 0) s.SetChannels(frame.ch_layout.nb_channels);
    s.SetSampleRate(frame.sample_rate);
    s.SetSampleFormat(static_cast<AVSampleFormat>(frame.format));
    s.SetProfile(s.st->codecpar->profile);
  });
  // The 64-bit rate is capped before the cast, so a huge value cannot turn negative.
  s.SetBitrate(
      std::max<int32_t>(s.Bitrate(), static_cast<int32_t>(std::min<int64_t>(s.st->codecpar->bit_rate, INT32_MAX))));
}

void TAv_input_file::ProbeVideo(AVPacket& pkt, TAV_Input_Stream& s, int& video_attempts) {
  // MPEG-2 decodes garbage until its first key frame; what comes before decides nothing.
  if (s.st_codec_id() == AV_CODEC_ID_MPEG2VIDEO && !s.first_kf_received) {
    if (!(pkt.flags & AV_PKT_FLAG_KEY)) return;
    s.first_kf_received = true;
  }
  int64_t t = 0;
  if (!s.get_scaled_timing(pkt, t)) t = 0;
  const uint32_t before = s.nb_frames_decoded;
  const int frames = s.decode(&pkt, [&](const AVFrame& picture) { ProbePicture(picture, s, t); });
  if (frames >= 0) ++video_attempts;
  // The packet gave no picture although earlier ones did. It still counts as a frame, so the
  // average keeps up with the time: 400000 microseconds after 10 frames gives 40000.
  if (frames == 0 && before > 0) {
    const int64_t offset = s.Pts_Offset() == kUnset ? 0 : s.Pts_Offset();
    s.est_frame_duration = static_cast<double>(t - offset) / s.nb_frames_decoded;
    ++s.nb_frames_decoded;
  }
}

void TAv_input_file::ProbePicture(const AVFrame& picture, TAV_Input_Stream& s, int64_t time) {
  if (!s.Width() || !s.Height() || !s.Aspect_width() || !s.Aspect_height()) {
    // A numerator of 0 means the ratio is unknown, and square pixels, 1:1, are used.
    const AVRational sar = picture.sample_aspect_ratio;
    s.SetAspect_width(sar.num ? std::max(sar.num, 1) : 1);
    s.SetAspect_height(sar.num ? std::max(sar.den, 1) : 1);
    s.SetWidth(picture.width);
    s.SetHeight(picture.height);
    s.Setpix_fmt(static_cast<AVPixelFormat>(picture.format));
    s.SetProfile(s.st->codecpar->profile);
    s.Setneed_parsing(false);
  }
  // Time since the offset divided by the pictures before this one: the fifth picture at 160000
  // gives 40000 microseconds.
  if (s.nb_images_displayed > 0) {
    const int64_t offset = s.Pts_Offset() == kUnset ? 0 : s.Pts_Offset();
    s.est_frame_duration = static_cast<double>(time - offset) / s.nb_images_displayed;
  }
  const auto low = static_cast<uint32_t>(time);
  // The measuring window opens at the ninth picture, leaving out the irregular start. It restarts
  // when the time runs backwards, as it also does when the low 32 bits wrap, or when the average
  // exceeds one second per picture.
  if (s.nb_images_displayed == 8) {
    s.V_mesure_start = low;
    s.V_images_displayed = 0;
  } else if (s.nb_images_displayed > 8) {
    ++s.V_images_displayed;
    if (low < s.V_mesure_start || (low - s.V_mesure_start) / s.V_images_displayed > 1000000) {
      s.V_mesure_start = low;
      s.V_images_displayed = 0;
    }
  }
  s.V_mesure_end = low;
  ++s.nb_images_displayed;
  // A picture normally shows two fields, and a repeat adds one. Four pictures of which two repeat
  // give (8 + 2) / 8 = 1.25.
  if (picture.repeat_pict > 0) {
    ++s.pulldown_fields_added;
    const double shown = 2.0 * s.nb_images_displayed;
    s.Setpulldown_rate(static_cast<float>((shown + s.pulldown_fields_added) / shown));
  }
  if (picture.interlaced_frame && !s.Interlaced()) s.SetInterlaced(true);
}

void TAv_input_file::FinishProbe() {
  for (int i = 0; i < Fstreams->Count(); ++i) {
    TAV_Input_Stream& s = *av_stream(i);
    if (s.st_stream_type() == AVMEDIA_TYPE_VIDEO) {
      double rate = s.frame_rate();
      if (s.pulldown_rate() > 0) {
        // Brings a field rate down to a picture rate before the pulldown is taken out: 59.94
        // becomes 29.97, and divided by 1.25 about 23.98. A pulldown of 1.5 or more is dropped
        // instead.
        if (rate > 30) rate /= 2;
        if (Fifo_ts && std::abs(rate - 30000.0 / 1001) < 0.1) s.Setpulldown_rate(1.25f);
        if (s.pulldown_rate() >= 1.5f)
          s.Setpulldown_rate(0);
        else
          rate /= s.pulldown_rate();
      } else if (s.bad_demux_timing() && rate > 5 && rate < 61) {
        // With unreliable timestamps the measured duration is ignored and the stream's own rate
        // stays.
        AddToLog(LK_INFO,
                 QStringLiteral("File \"%1\" has a non monotonous timestamp. A frame rate of %2 Fps will be used.")
                     .arg(QFileInfo(Ffile_name).fileName())
                     .arg(rate, 0, 'f', 2));
        s.Setbad_demux_timing(false);
      } else if (s.est_frame_duration >= 8000 && s.est_frame_duration <= 100000 && s.nb_frames_decoded > 100) {
        if (s.V_images_displayed > 20)
          s.est_frame_duration = static_cast<double>(s.V_mesure_end - s.V_mesure_start) / s.V_images_displayed;
        if (s.est_frame_duration > 0) {
          // The measurement wins only when the rates differ by about a factor of two. A rate of 50
          // against 40000 microseconds, which is 25, gives 2 and becomes 25; 30 against 25 gives
          // 1.2 and stays.
          const double ratio = rate / (1e6 / s.est_frame_duration);
          if (ratio <= 0.5 || ratio >= 1.98) rate = 1e6 / s.est_frame_duration;
        }
      }
      s.Setframe_rate(rate);
    } else if (s.st_stream_type() == AVMEDIA_TYPE_AUDIO) {
      s.Setbad_demux_timing(false);
      if (s.need_parsing() && !s.Unsupported()) {
        s.SetUnsupported(true);
        s.Setdest_stream_index(255);
        s.Setneed_parsing(false);
      }
    }
    // Offsets become relative to the earliest stream: 1000000 and 1040000 turn into 0 and 40000. A
    // stream that never had a time gets 0.
    s.SetPts_Offset(s.Pts_Offset() == kUnset ? 0 : s.Pts_Offset() - Fstart_Pts);
  }
}
