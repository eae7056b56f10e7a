#include "mediaio/encode/AvEncoderBase.h"

#include "foundation/log/Log.h"

#include "mediaio/encode/TickMeter.h"
#include "media/ff/AvLibraries.h"
#include "media/registry/AvStreamIO.h"

TAvEncoderBase::TAvEncoderBase() : TAvEncoderBase(TFFmpegOutputStreams::TypedFactory{}) {}

TAvEncoderBase::TAvEncoderBase(TFFmpegOutputStreams::TypedFactory StreamClass)
    : Fstreams(std::make_unique<TFFmpegOutputStreams>(this, std::move(StreamClass))) {}

TAvEncoderBase::~TAvEncoderBase() {
  CloseEncoders();
  CloseFormatContext();
}

QString TAvEncoderBase::file_name() const {
  const TFileAtom* atom = FOutputFileCluster.GetAtom(0);
  return atom ? atom->FileName() : QString();
}

void TAvEncoderBase::Setfile_name(const QString& value) {
  FOutputFileCluster.Clear();
  FOutputFileCluster.BuildSingleFileCluster(value);
}

bool TAvEncoderBase::RequestCancel(bool) {
  if (!Fencoding) return false;
  int expected = 0;
  return Fcancel_request.compare_exchange_strong(expected, 1);
}

// Runs on a worker thread: nothing may escape it, whatever FFmpeg or the events raise.
bool TAvEncoderBase::encode() {
  bool written = false;
  try {
    if (OnEncodingStart) OnEncodingStart(this);
    Fcurrent_frame = 0;
    if (OpenOutputContext() && OpenStreams() && OpenOutputIO() && SetMuxingParameters()) {
      Fcancel_request = 0;
      Fencoding = true;
      FStartEncodingTicks = SteadyTicks();
      written = RunLoop();
    }
  } catch (const std::exception& e) {
    AddToLog(LK_ERROR, QStringLiteral("Encoding failed - %1").arg(QString::fromLocal8Bit(e.what())));
    written = false;
  }
  CloseEncoders();
  CloseFormatContext();
  if (Fencoding) FEndEncodingTicks = SteadyTicks();
  try {
    if (OnEncodingEnd) OnEncodingEnd(this);
  } catch (const std::exception& e) {
    AddToLog(LK_ERROR, QStringLiteral("Encoding failed - %1").arg(QString::fromLocal8Bit(e.what())));
    written = false;
  }
  Fencoding = false;
  return written && !cancel_requested();
}

// From the header to the trailer; false when the header or trailer failed or a frame did.
// The caller closes the encoders and the context.
bool TAvEncoderBase::RunLoop() {
  if (Avformat().avformat_write_header(Fformat_context, nullptr) < 0) {
    AddToLog(LK_ERROR, QStringLiteral("Output header can't be written"));
    return false;
  }
  if (OnEncodingInitialized) OnEncodingInitialized(this);
  bool frames_ok = true;
  // A file that can't be written (a full disc) stops the encode: nothing after would land.
  const auto output_broken = [this] { return Fformat_context->pb && Fformat_context->pb->error < 0; };
  TFFmpegOutputStream* stream = Fstreams->select_smallest_pts();
  while (stream && !cancel_requested() && !output_broken()) {
    if (!stream->encode_frame()) frames_ok = false;
    stream = Fstreams->select_smallest_pts();
    if (OnProgress)
      OnProgress(this, Fcurrent_frame, Ftotal_frame, Fstreams->render_ticks(), Fstreams->encode_ticks(),
                 Fstreams->muxing_ticks());
    ++Fcurrent_frame;
  }
  const bool cancelled = cancel_requested();
  if (cancelled && OnEncodingCancelled) OnEncodingCancelled(this);
  if (OnLastFrameGenerated) OnLastFrameGenerated(this);
  if (!cancelled && !output_broken())
    for (int i = 0; i < Fstreams->Count(); ++i)
      if (!Fstreams->Items(i)->encode_last_frame()) frames_ok = false;
  return WriteTrailer() && frames_ok;
}

bool TAvEncoderBase::WriteTrailer() {
  const int r = Avformat().av_write_trailer(Fformat_context);
  // The muxer's last bytes reach the file only here: a full disc shows as the I/O error.
  const bool io_ok = !Fformat_context->pb || Fformat_context->pb->error >= 0;
  if (r < 0 || !io_ok) AddToLog(LK_ERROR, QStringLiteral("Output trailer can't be written"));
  return r >= 0 && io_ok;
}

void TAvEncoderBase::CloseEncoders() {
  for (int i = 0; i < Fstreams->Count(); ++i) Fstreams->Items(i)->close_encoder();
}

void TAvEncoderBase::CloseFormatContext() {
  if (Fformat_context) {
    Fformat_context->pb = nullptr;  // Fio's, freed below
    Avformat().avformat_free_context(Fformat_context);
    Fformat_context = nullptr;
  }
  Fio.reset();
}
