// The description of each container stream when a file opens, the choice of its video
// stream and the sizes its subtitles are shown at.
#include <QFileInfo>
#include <algorithm>
#include <span>

#include "dvd/subtitlestyle/AnsiCodePage.h"
#include "subtitles/subtitlefile/IdxContent.h"
#include "subtitles/subtitlefile/SSaSubtitleFile.h"
#include "subtitles/subtitlefile/SubPalette.h"
#include "subtitles/subtitlefile/SubtitleFrameList.h"
#include "dvd/subtitlestyle/TypeSettingList.h"
#include "media/ff/AvLibraries.h"
#include "mediaio/input/AvInputFile.h"
#include "mediaio/input/AvStreamDescription.h"
#include "mediaio/input/AvTime.h"
#include "media/registry/AvRegistry.h"
#include "media/registry/AvFormatInput.h"

namespace {

QString MetadataText(const AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* e = Avutil().av_dict_get(metadata, key, nullptr, 0);
  return e && e->value ? QString::fromUtf8(e->value) : QString();
}

}  // namespace

void TAv_input_file::DescribeStream(TAV_Input_Stream& s, int i) {
  AVStream* st = FInput->Context()->streams[i];
  const AVCodecParameters& c = *st->codecpar;
  s.st = st;
  s.Setst_codec_id(c.codec_id);
  s.Setst_stream_type(c.codec_type);
  s.Setstream_index(i);
  s.SetDiscard(false);
  if (c.codec_type == AVMEDIA_TYPE_ATTACHMENT)
    s.Setdescription(
        QStringLiteral("Attachment: %1 (%2 bytes)").arg(MetadataText(st->metadata, "filename")).arg(c.extradata_size));
  else
    s.Setdescription(DescribeAvStream(c));
  s.Setlanguage(MetadataText(st->metadata, "language"));
  const bool known_kind =
      c.codec_type == AVMEDIA_TYPE_VIDEO || c.codec_type == AVMEDIA_TYPE_AUDIO || c.codec_type == AVMEDIA_TYPE_SUBTITLE;
  s.SetUnsupported(!known_kind || DecodersFor(c.codec_id).empty());
  s.Setdest_stream_index(s.Unsupported() ? 255 : 0);
  s.SetStream_Duration(ToMicroseconds(st->duration, st->time_base));
  switch (c.codec_type) {
    case AVMEDIA_TYPE_VIDEO: SetUpVideoStream(s); break;
    case AVMEDIA_TYPE_AUDIO: SetUpAudioStream(s); break;
    case AVMEDIA_TYPE_SUBTITLE: SetUpSubtitleStream(s); break;
    default: s.SetDiscard(true); break;
  }
}

void TAv_input_file::SetUpVideoStream(TAV_Input_Stream& s) {
  const AVStream& st = *s.st;
  const AVCodecParameters& c = *st.codecpar;
  ++Fvideo_count;
  s.SetBitrate(static_cast<int32_t>(std::min<int64_t>(c.bit_rate, INT32_MAX)));
  if (st.r_frame_rate.num > 0 && st.r_frame_rate.den > 0)
    s.Setframe_rate(av_q2d(st.r_frame_rate));
  else if (st.time_base.num > 0 && st.time_base.den > 0)
    s.Setframe_rate(av_q2d(av_inv_q(st.time_base)));
  if (c.sample_aspect_ratio.num != 0 && c.sample_aspect_ratio.den != 0) {
    s.SetAspect_width(c.sample_aspect_ratio.num);
    s.SetAspect_height(c.sample_aspect_ratio.den);
  }
  s.Setneed_parsing(true);
  s.SetProfile(c.profile);
}

void TAv_input_file::SetUpAudioStream(TAV_Input_Stream& s) {
  const AVCodecParameters& c = *s.st->codecpar;
  ++Faudio_count;
  int channels = c.ch_layout.nb_channels;
  // Containers that declare these wrongly, as the decoders then show.
  if (c.codec_id == AV_CODEC_ID_AAC && channels == 1 && c.sample_rate > 24000) channels = 2;
  if (c.codec_id == AV_CODEC_ID_QCELP && channels == 2 && c.sample_rate < 16000) channels = 1;
  if (!s.Unsupported()) {
    if (channels == 0 || c.sample_rate == 0) {
      if (c.codec_id == AV_CODEC_ID_AC3)
        s.Setneed_parsing(true);
      else
        s.SetUnsupported(true);
    }
    if (c.codec_id == AV_CODEC_ID_AC3 && channels >= 7 && channels <= 10) s.SetUnsupported(true);
    if (s.Unsupported()) s.Setdest_stream_index(255);
  }
  s.SetChannels(channels);
  s.SetBitrate(static_cast<int32_t>(std::min<int64_t>(c.bit_rate, INT32_MAX)));
  s.SetSampleRate(c.sample_rate);
  s.SetSampleFormat(static_cast<AVSampleFormat>(c.format));
  s.SetProfile(c.profile);
}

void TAv_input_file::SetUpSubtitleStream(TAV_Input_Stream& s) {
  AVCodecParameters& c = *s.st->codecpar;
  ++Fstt_count;
  if (c.extradata && c.extradata_size > 0) {
    if (c.codec_id == AV_CODEC_ID_ASS || c.codec_id == AV_CODEC_ID_SSA)
      ReadSsaHeader(c);
    else if (c.codec_id == AV_CODEC_ID_DVD_SUBTITLE)
      ReadVobSubHeader(c);
  }
  if (c.codec_id == AV_CODEC_ID_DVD_SUBTITLE && !Ffile_type.startsWith(u"mov")) s.SetCopy(true);
  s.SetWidth(c.width);
  s.SetHeight(c.height);
}

// The script header that SubStation streams carry: its play resolution sizes the stream,
// its styles join the file's (a style the file already has stays as it is).
void TAv_input_file::ReadSsaHeader(AVCodecParameters& c) {
  TSubtitleFrameList frames;
  TSSaSubtitleFile script(nullptr, &frames);
  script.Memory_Stream() = QByteArray(reinterpret_cast<const char*>(c.extradata), c.extradata_size);
  if (!script.Load(SubtitleAnsiCodePage())) return;
  if (c.width == 0) c.width = script.PlayResX();
  if (c.height == 0) c.height = script.PlayResY();
  script.define_mkv_styles();
  TypeSettings().Merge(&script.TypeSettings(), false);
}

// The index header of DVD subtitles (Matroska's codec private data): frame size and
// palette; without one, a long enough header holds 16 YUV entries at byte 34.
void TAv_input_file::ReadVobSubHeader(AVCodecParameters& c) {
  TIdx_Content header;
  if (header.decode(c.extradata, c.extradata_size)) {
    c.width = header.width();
    c.height = header.height();
    if (Fsubtitle_palette->empty()) Fsubtitle_palette->load_RGBA(header.Palette());
  } else if (c.extradata_size > 98 && Fsubtitle_palette->empty()) {
    Fsubtitle_palette->load_YUV32(std::span<const uint8_t>(c.extradata + 34, 64));
  }
}

void TAv_input_file::ChooseVideoStream() {
  TAV_Input_Stream* chosen = nullptr;
  for (int i = 0; i < Fstreams->Count(); ++i) {
    TAV_Input_Stream* s = av_stream(i);
    if (s->st_stream_type() != AVMEDIA_TYPE_VIDEO) continue;
    if (s->Width() == 0 || s->Height() == 0) {
      s->SetUnsupported(true);
      s->Setdest_stream_index(255);
      continue;
    }
    if (!chosen || s->Better_Than(chosen)) {
      chosen = s;
      Fvideo_stream_index = i;
    }
  }
  if (chosen) {
    Fframe_rate = chosen->frame_rate();
    Faspect_ratio = chosen->aspect_ratio();
  }
}

void TAv_input_file::SizeSubtitleStreams() {
  const TAV_Input_Stream* video = Fvideo_stream_index >= 0 ? av_stream(Fvideo_stream_index) : nullptr;
  for (int i = 0; i < Fstreams->Count(); ++i) {
    TAV_Input_Stream* s = av_stream(i);
    if (s->st_stream_type() != AVMEDIA_TYPE_SUBTITLE || !s->st) continue;
    AVCodecParameters& c = *s->st->codecpar;
    if (c.width != 0 && c.height != 0) continue;
    if (c.codec_id == AV_CODEC_ID_DVD_SUBTITLE) {
      c.width = 720;
      c.height = Fframe_rate >= 24.5 && Fframe_rate <= 25.5 ? 576 : 480;
    } else if (video) {
      c.width = video->Width();
      c.height = video->Height();
    } else {
      c.width = 640;
      c.height = 480;
    }
    s->SetWidth(c.width);
    s->SetHeight(c.height);
    for (int k = 0; k < TypeSettings().Count(); ++k) {
      TTypeSettingEntry& entry = *TypeSettings().Items(k);
      entry.SetRenderResX(static_cast<quint16>(std::clamp(c.width, 0, 65535)));
      entry.SetRenderResY(static_cast<quint16>(std::clamp(c.height, 0, 65535)));
    }
  }
}
