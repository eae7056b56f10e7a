/*
 * Opens a media file or cluster through a demuxer and keeps one item per container stream across
 * closing and reopening. The order is fixed: the format is chosen from the first member, the
 * container is built over a stream of the physical cluster, then the items are described or
 * relinked. The items outlive the container, but their st pointers lead into its context, so
 * whatever replaces or destroys FInput must also renew or null them. Files with video are opened
 * twice, because the probe uses up packets. Demuxer exceptions are turned into a false result plus
 * FError_text.
 */
#include "mediaio/input/AvInputFile.h"

#include <QFileInfo>

#include "subtitles/subtitlefile/SubPalette.h"
#include "foundation/log/Log.h"
#include "foundation/streams/FileCluster.h"
#include "foundation/streams/FileClusterStream.h"
#include "foundation/tasks/Processors.h"
#include "media/ff/AvLibraries.h"
#include "mediaio/input/AvFormatChooser.h"
#include "mediaio/input/AvStreamDescription.h"
#include "mediaio/input/AvTime.h"
#include "media/registry/AvFormatInput.h"
#include "media/registry/AvRegistry.h"

TAv_input_file::TAv_input_file(TCollection* Collection)
    : Tinput_file(Collection),
      FPhysicalFileCluster(std::make_unique<TFileCluster>()),
      Fsubtitle_palette(std::make_unique<TSub_Palette>()) {
  ResetToDefaults();
}

TAv_input_file::~TAv_input_file() { close(); }

void TAv_input_file::ResetToDefaults() {
  FFile_Cluster->Clear();
  FPhysicalFileCluster->Clear();
  Fsubtitle_palette->clear();
  Fduration_from_file = 0;
  Fworkaround_bugs = 1;
}

// The container is closed before its cluster is replaced. The physical cluster then stays empty
// until find_file_format accepts the new files and copies them in.
void TAv_input_file::SetFile_Cluster(const TFileCluster& value) {
  close();
  FPhysicalFileCluster->Clear();
  Tinput_file::SetFile_Cluster(value);
}

// The static casts in av_stream and open_streams rely on the items being of this type.
std::unique_ptr<Tinput_stream> TAv_input_file::NewStreamItem(TCollection& Streams) {
  return std::make_unique<TAV_Input_Stream>(&Streams);
}

// Scores the registered demuxers on the first member only. Both format pointers are cleared first,
// so a failure leaves none from an earlier file. An exception leaves its text in FError_text; the
// other failures add none, and open_streams words them.
bool TAv_input_file::find_file_format() {
  FFile_iformat = nullptr;
  FFile_own = nullptr;
  const TFileAtom* first = FFile_Cluster->GetAtom(0);
  if (!first || !QFileInfo(first->FileName()).isFile()) return false;
  Ffile_name = first->FileName();
  try {
    const auto formats = RegisteredInputFormats();
    const int chosen = ChooseAvFormat(*formats, TAvProbeData::FromFile(Ffile_name));
    if (chosen < 0) return false;
    FFile_iformat = (*formats)[static_cast<size_t>(chosen)].format;
    FFile_own = (*formats)[static_cast<size_t>(chosen)].own;
  } catch (const EQelError& e) {
    FError_text = QString::fromUtf8(e.what());
    return false;
  }
  const QString name = QString::fromUtf8(FFile_own ? FFile_own->name : FFile_iformat->name);
  Fmpeg_ts = name == QLatin1String("mpegts");
  Fmpeg_ps = name == QLatin1String("mpeg");
  // FFmpeg has no demuxer of that name; a VOB set is read as the files it was given.
  Fifo_ts = name == QLatin1String("IFO/VOB/BUP");
  Ffile_type = name;
  FPhysicalFileCluster->Assign(*FFile_Cluster);
  return true;
}

// Opens the container over a stream of the physical cluster and reads the stream facts.
bool TAv_input_file::OpenContainer() {
  // The stream is handed its own copy of the cluster, which keeps FPhysicalFileCluster available
  // for the path below and for the next opening.
  auto copy = std::make_unique<TFileCluster>();
  copy->Assign(*FPhysicalFileCluster);
  auto stream = TFileCluster::GetReadStream(std::move(copy));
  if (!stream) {
    FError_text = QStringLiteral("Cannot read \"%1\"").arg(Ffile_name);
    return false;
  }
  try {
    FInput = FFile_own ? std::make_unique<TAvFormatInput>(std::move(stream), Ffile_name, FPhysicalFileCluster->Path(),
                                                          *FFile_own)
                       : std::make_unique<TAvFormatInput>(std::move(stream), Ffile_name, FPhysicalFileCluster->Path(),
                                                          FFile_iformat);
  } catch (const EQelError& e) {
    // No FFmpeg code is taken from the exception, so -1 stands for the failure; re_open logs it as
    // ffffffff.
    Flast_error = -1;
    FError_text = QString::fromUtf8(e.what());
    AddToLog(LK_WARNING, QStringLiteral("Cannot get stream information. Maybe file format [%1] was misdetected due "
                                        "to incorrect file extension.")
                             .arg(Ffile_type));
    return false;
  }
  // A new container means a new context, so the flag is set on each opening. Calling Setgenpts on
  // an open file takes effect only at the next one.
  if (Fgenpts) FInput->Context()->flags |= AVFMT_FLAG_GENPTS;
  Flast_error = 0;
  FError_text.clear();
  return true;
}

bool TAv_input_file::open_streams() {
  close();
  FAccurate_ok = FSync_Ok = false;
  Faudio_count = Fvideo_count = Fstt_count = 0;
  Fvideo_stream_index = -1;
  Frelative_demux_duration = 0;
  feof_reached = false;
  FError_text.clear();
  if (!find_file_format()) {
    // A text left by find_file_format is the more exact reason and is kept.
    if (FError_text.isEmpty())
      FError_text = QStringLiteral("\"%1\" is not a media file that can be read").arg(Ffile_name);
    return false;
  }
  if (!OpenContainer()) return false;
  // Set as soon as the container exists, because close() does nothing while this is false.
  Fopened = true;
  FFrame_count = 0;
  AVFormatContext* ctx = FInput->Context();
  Fstart_time = ctx->start_time;
  Fstreams->Clear();
  for (unsigned i = 0; i < ctx->nb_streams; ++i) DescribeStream(*static_cast<TAV_Input_Stream*>(Fstreams->Add()), i);
  if (ctx->duration == AV_NOPTS_VALUE) ctx->duration = ContainerDuration();
  Fduration_from_file = Fduration_from_user = ctx->duration;
  SetFileKind();
  RestartTimeline();
  return true;
}

bool TAv_input_file::open() {
  if (!open_streams()) return false;
  if (!have_video()) return true;
  // The result stays in FSync_Ok; a probe that finds no sync does not make open() fail.
  Check_Video_Decoding_And_Search_Sync();
  // The probe read packets that the reading proper must still see. A byte seek back
  // would confuse demuxers that keep their own index (MP4, Matroska): open afresh.
  FInput.reset();
  // Destroying the first container left the st pointers stale, so they must be relinked before
  // use. Fopened is still true from open_streams, so on failure close() does its full work and
  // nulls them.
  if (!OpenContainer() || !RelinkStreams()) {
    close();
    return false;
  }
  for (int i = 0; i < Fstreams->Count(); ++i)
    if (av_stream(i)->st_stream_type() != AVMEDIA_TYPE_ATTACHMENT)
      av_stream(i)->Setdescription(DescribeAvStream(*av_stream(i)->st->codecpar));
  // These steps wait until the probe has filled in picture sizes and marked the streams it cannot
  // decode.
  ChooseVideoStream();
  SizeSubtitleStreams();
  RestartTimeline();
  return true;
}

// Stands in when the container gives no duration. Streams without one are passed over: unknown,
// 90000000 and 88000000 give 90000000, and if no stream knows its duration the result is 0.
int64_t TAv_input_file::ContainerDuration() const {
  int64_t longest = 0;
  for (int i = 0; i < Fstreams->Count(); ++i)
    if (const int64_t d = Fstreams->Items(i)->Stream_Duration(); d != AV_NOPTS_VALUE) longest = std::max(longest, d);
  return longest;
}

// Subtitles alone count as AVF_VIDEO, while audio with subtitles but no picture is AVF_AUDIO. With
// none of the three the kind is left unchanged.
void TAv_input_file::SetFileKind() {
  if (Faudio_count && Fvideo_count)
    Fav_file_type = AVF_AUDIOVIDEO;
  else if (Faudio_count)
    Fav_file_type = AVF_AUDIO;
  else if (Fvideo_count || Fstt_count)
    Fav_file_type = AVF_VIDEO;
}

// Runs neither the probe nor DescribeStream, so the facts learned earlier stay in the items and
// only the counts are rebuilt from them. With no items yet it is a full open().
bool TAv_input_file::re_open() {
  if (Fstreams->Count() == 0) return open();
  close();
  Faudio_count = Fvideo_count = Fstt_count = 0;
  Fvideo_stream_index = -1;
  Frelative_demux_duration = 0;
  feof_reached = false;
  if (!find_file_format()) return false;
  if (!OpenContainer()) {
    AddToLog(LK_ERROR, QStringLiteral("[Code 0x%1h] - Cannot open input file \"%2\"")
                           .arg(static_cast<uint32_t>(Flast_error), 8, 16, QLatin1Char('0'))
                           .arg(Ffile_name));
    return false;
  }
  Fopened = true;
  if (!RelinkStreams()) {
    close();
    return false;
  }
  for (int i = 0; i < Fstreams->Count(); ++i) {
    TAV_Input_Stream* s = av_stream(i);
    switch (s->st_stream_type()) {
      case AVMEDIA_TYPE_VIDEO:
        ++Fvideo_count;
        // The first video stream the user has not discarded wins; discarded ones still add to
        // Fvideo_count.
        if (Fvideo_stream_index < 0 && !s->is_discarded()) Fvideo_stream_index = i;
        break;
      case AVMEDIA_TYPE_AUDIO: ++Faudio_count; break;
      case AVMEDIA_TYPE_SUBTITLE: ++Fstt_count; break;
      default: s->SetDiscard(true); break;
    }
  }
  if (FWith_Log)
    AddToLog(LK_INFO, QStringLiteral("%1 Stream(s) found - est. duration %2, reference %3")
                          .arg(Fstreams->Count())
                          .arg(estimated_duration_dt(), user_duration_dt()));
  RestartTimeline();
  return true;
}

// The items stay (with the user's choices); only their container streams are new.
bool TAv_input_file::RelinkStreams() {
  AVFormatContext* ctx = FInput->Context();
  // Items and container streams are paired by index. An equal count is the only test that the file
  // is the same, and it also keeps the loop below inside ctx->streams.
  if (ctx->nb_streams != static_cast<unsigned>(Fstreams->Count())) {
    FError_text = QStringLiteral("\"%1\" changed since it was opened").arg(Ffile_name);
    return false;
  }
  for (int i = 0; i < Fstreams->Count(); ++i) av_stream(i)->st = ctx->streams[i];
  return true;
}

// The order matters: packets and decoders go first, then the st pointers are nulled, and the
// container that owns those streams is destroyed last. The items themselves stay for re_open.
bool TAv_input_file::close() {
  if (!Fopened) return false;
  for (auto& section : FSections) section.Packets.clear();
  close_decoders();
  for (int i = 0; i < Fstreams->Count(); ++i) av_stream(i)->st = nullptr;
  FInput.reset();
  Fopened = false;
  return true;
}

// Index -1 names no particular stream, and FFmpeg then takes the timestamp in AV_TIME_BASE units,
// microseconds. Queued section packets and decoders are not reset here.
bool TAv_input_file::seek(int64_t timestamp) {
  if (!FInput) return false;
  Flast_error = FInput->SeekFrame(-1, timestamp, 0);
  return Flast_error >= 0;
}

// Goes to byte 0 rather than time 0, so it does not depend on where the file's timestamps begin.
bool TAv_input_file::reset_seek() {
  if (!FInput) return false;
  Flast_error = FInput->SeekFrame(-1, 0, AVSEEK_FLAG_BYTE);
  return Flast_error >= 0;
}

// Each audio and subtitle stream of this file needs its own partner in prev_file; video streams
// are not compared. Surplus streams of prev_file do not matter: two stereo tracks there and one
// here give needed 1, found 1, so true. Taking the first match is enough, because streams that
// match the same partner are interchangeable.
bool TAv_input_file::Can_Follow(const TAv_input_file& prev_file) const {
  if (Fav_file_type != prev_file.Fav_file_type) return false;
  if (Fav_file_type == AVF_SUBTITLE) return Fstreams->Count() == prev_file.Fstreams->Count();
  std::vector<bool> paired(static_cast<size_t>(Fstreams->Count()), false);
  int needed = 0, found = 0;
  for (int i = 0; i < Fstreams->Count(); ++i) {
    const AVMediaType t = Fstreams->Items(i)->st_stream_type();
    if (t == AVMEDIA_TYPE_AUDIO || t == AVMEDIA_TYPE_SUBTITLE) ++needed;
  }
  for (int p = 0; p < prev_file.Fstreams->Count(); ++p) {
    const Tinput_stream* prev = prev_file.Fstreams->Items(p);
    const AVMediaType t = prev->st_stream_type();
    if (t != AVMEDIA_TYPE_AUDIO && t != AVMEDIA_TYPE_SUBTITLE) continue;
    for (int i = 0; i < Fstreams->Count(); ++i) {
      const Tinput_stream* s = Fstreams->Items(i);
      if (paired[static_cast<size_t>(i)] || s->st_stream_type() != t) continue;
      if (t == AVMEDIA_TYPE_AUDIO && s->Channels() != prev->Channels()) continue;
      paired[static_cast<size_t>(i)] = true;
      ++found;
      break;
    }
  }
  return found == needed;
}

TAV_Input_Stream* TAv_input_file::av_stream(int Index) const {
  return static_cast<TAV_Input_Stream*>(Fstreams->Items(Index));
}

int TAv_input_file::av_stream_count() const { return FInput ? static_cast<int>(FInput->Context()->nb_streams) : 0; }

AVFormatContext* TAv_input_file::context() const { return FInput ? FInput->Context() : nullptr; }

// have_video also counts streams that cannot be decoded, so at least one supported stream is
// looked for.
bool TAv_input_file::have_selectable_video() const {
  if (!have_video()) return false;
  for (int i = 0; i < Fstreams->Count(); ++i) {
    const Tinput_stream* s = Fstreams->Items(i);
    if (s->st_stream_type() == AVMEDIA_TYPE_VIDEO && !s->Unsupported()) return true;
  }
  return false;
}

bool TAv_input_file::have_stt_in_use() const {
  if (!have_stt()) return false;
  for (int i = 0; i < Fstreams->Count(); ++i) {
    const Tinput_stream* s = Fstreams->Items(i);
    if (s->st_stream_type() == AVMEDIA_TYPE_SUBTITLE && s->output_stream()) return true;
  }
  return false;
}

QString TAv_input_file::estimated_duration_dt() const { return ClockDurationText(Fduration_from_file); }

QString TAv_input_file::user_duration_dt() const { return GetInfoText(2); }

// One failing stream does not stop the others: it is logged, and the result is true if at least
// one decoder is open. If one is open already, nothing more is opened.
bool TAv_input_file::open_decoders() {
  if (decoders_opened()) return true;
  const int processors = GetUsableProcessorCount();
  for (int i = 0; i < Fstreams->Count(); ++i) {
    TAV_Input_Stream* s = av_stream(i);
    if (s->Unsupported() || !s->st) continue;
    const AVCodecID id = s->st->codecpar->codec_id;
    if (DecodersFor(id).empty()) {
      AddToLog(LK_WARNING, QStringLiteral("Unsupported decoder (id=%1) for input stream #%2").arg(id).arg(i));
      continue;
    }
    int threads = 1;
    // Other codecs stay at one thread. With 12 processors and 1080 lines the count starts at 8,
    // which leaves 135 lines each, and is halved to 4, which leaves 270.
    if (id == AV_CODEC_ID_MPEG2VIDEO || id == AV_CODEC_ID_MPEG4 || id == AV_CODEC_ID_H264)
      threads = DecoderThreadCount(processors, s->st->codecpar->height);
    if (s->open_decoder(threads, false)) {
      s->Setopened(true);
    } else {
      Flast_error = -1;
      AddToLog(LK_ERROR, QStringLiteral("[Code 0x%1h] - Decoder %2 won't open")
                             .arg(0xFFFFFFFFu, 8, 16, QLatin1Char('0'))
                             .arg(QString::fromUtf8(Avcodec().avcodec_get_name(id))));
    }
  }
  return decoders_opened();
}

bool TAv_input_file::close_decoders() {
  for (int i = 0; i < Fstreams->Count(); ++i) {
    av_stream(i)->close_decoder();
    av_stream(i)->Setopened(false);
  }
  return true;
}

// The st test makes this false once close() has nulled the pointers.
bool TAv_input_file::decoders_opened() const {
  for (int i = 0; i < Fstreams->Count(); ++i)
    if (const TAV_Input_Stream* s = av_stream(i); s->st && s->decoder() && s->opened()) return true;
  return false;
}
