/*
 * Prepares the output side of an encode in the order in which encode calls the steps: choose the
 * muxer and allocate its context, open each stream's encoder into that context, attach the output
 * file, set the muxing values. Each step needs the context the first one made, and a false from
 * one keeps the later ones from running. What is opened here is released by CloseEncoders and
 * CloseFormatContext.
 */
#include "foundation/log/Log.h"
#include "foundation/streams/FileClusterStream.h"
#include "mediaio/encode/AvEncoderBase.h"
#include "mediaio/encode/OutputFormatChoice.h"
#include "media/ff/AvLibraries.h"
#include "media/registry/AvStreamIO.h"

namespace {

// Splits at the first "=" only, so "comment=a=b" gives "comment" and "a=b".
std::pair<QString, QString> NameValue(const QString& line) {
  const qsizetype eq = line.indexOf(u'=');
  return eq < 0 ? std::pair{line, QString()} : std::pair{line.left(eq), line.mid(eq + 1)};
}

}  // namespace

// A failed lookup also drops an earlier choice, and OpenOutputContext then goes by the file name
// again.
bool TAvEncoderBase::SetOutputFormat(const QString& name) {
  Foutput_format = FindAvOutputFormat(name);
  return Foutput_format != nullptr;
}

bool TAvEncoderBase::OpenOutputContext() {
  if (!Foutput_format && FOutputFileCluster.Count() > 0) {
    Foutput_format = FindAvOutputFormat(OutputFormatNameForFile(file_name()));
    if (!Foutput_format) return false;
  }
  if (Fformat_context) return true;
  if (!Foutput_format) return false;
  Fformat_context = Avformat().avformat_alloc_context();
  if (!Fformat_context) {
    AddToLog(LK_ERROR, QStringLiteral("Output context for %1 format can't be allocated")
                           .arg(QString::fromLatin1(Foutput_format->name)));
    return false;
  }
  // Has to be set before the streams open, since OpenCodec reads the muxer's flags from it.
  Fformat_context->oformat = Foutput_format;
  return true;
}

bool TAvEncoderBase::OpenStreams() {
  if (!Fformat_context) {
    AddToLog(LK_ERROR, QStringLiteral("Output context not assigned"));
    return false;
  }
  for (const QString& line : Metadata) {
    const auto [name, value] = NameValue(line);
    Avutil().av_dict_set(&Fformat_context->metadata, name.toUtf8().constData(), value.toUtf8().constData(), 0);
  }
  // One failing stream does not end the loop, so the others are still tried, but the whole step
  // then fails.
  bool ok = true;
  Ftotal_frame = 0;
  for (int i = 0; i < Fstreams->Count(); ++i) {
    TFFmpegOutputStream* s = Fstreams->Items(i);
    // open_encoder reaches the muxer context and the requested duration through this pointer.
    s->SetAvEncoder(this);
    if (s->open_encoder()) {
      Ftotal_frame += s->total_frames();
      s->render_ticks = s->encode_ticks = s->muxing_ticks = 0;
    } else {
      ok = false;
    }
  }
  // The context counts in microseconds: 2.5 seconds become 2500000. Fduration is replaced only
  // after the loop, because the streams read the requested value while they open.
  Fformat_context->duration = static_cast<int64_t>(Fstreams->max_duration() * 1000000);
  Fduration = static_cast<double>(Fformat_context->duration) / 1000000;
  return ok;
}

bool TAvEncoderBase::OpenOutputIO() {
  if (!Fformat_context) {
    AddToLog(LK_ERROR, QStringLiteral("Output context not assigned"));
    return false;
  }
  if (FOutputFileCluster.Count() == 0) {
    AddToLog(LK_ERROR, QStringLiteral("Output file not set"));
    return false;
  }
  // FFmpeg frees url together with the context, so the copy must come from its own allocator.
  Fformat_context->url = Avutil().av_strdup(file_name().toUtf8().constData());
  // Such formats do without a file handle; pb stays null, which RunLoop and WriteTrailer allow
  // for.
  if (Foutput_format->flags & AVFMT_NOFILE) return true;
  std::unique_ptr<TStream> stream;
  try {
    stream = FOutputFileCluster.GetRWStream();
    // An older file of that name must not keep its tail behind the new content.
    if (stream && stream->GetSize() > 0) stream->SetSize(0);
  } catch (const std::exception& e) {
    AddToLog(LK_ERROR, QStringLiteral("Output file can't be opened - %1").arg(QString::fromLocal8Bit(e.what())));
    return false;
  }
  if (!stream) {
    AddToLog(LK_ERROR, QStringLiteral("Output file can't be opened"));
    return false;
  }
  try {
    Fio = std::make_unique<TAvStreamIO>(std::move(stream), true, 32768);
  } catch (const std::exception&) {
    AddToLog(LK_ERROR, QStringLiteral("Output AVIOContext can't be allocated"));
    return false;
  }
  Fformat_context->pb = Fio->Context();
  return true;
}

bool TAvEncoderBase::SetMuxingParameters() {
  Fformat_context->audio_preload = 500000;
  Fformat_context->max_delay = 700000;
  Fformat_context->flags |= AVFMT_FLAG_NONBLOCK;
  return true;
}
