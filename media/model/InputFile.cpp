/*
 * Holds the facts of one media file and answers questions about it, mostly by walking its stream
 * list. Streams are built through a factory that calls back into the file, so a derived class can
 * decide their type. Numbers for display go through one rounding helper, and the next track number
 * comes from the files at the same queue position in the owning collection.
 */
#include "media/model/InputFile.h"

#include <cmath>

#include "foundation/streams/FileCluster.h"
#include "media/ff/Rational.h"
#include "media/model/BaseAvFiles.h"

namespace {

// A number rounded to `precision` significant digits, shown with `digits` decimals.
QString NumberText(double value, int precision, int digits) {
  // Zero has no logarithm, so it skips the rounding, as do infinities and NaN.
  if (value != 0 && std::isfinite(value)) {
    // The scale moves the last significant digit to the units place: 1.7778 at precision 3 has
    // exponent 0, so scale 100 gives 178 and then 1.78.
    double scale = std::pow(10.0, precision - 1 - static_cast<int>(std::floor(std::log10(std::fabs(value)))));
    value = std::round(value * scale) / scale;
  }
  return QString::number(value, 'f', digits);
}

}  // namespace

// The factory runs when a stream is added, not here, so an override of NewStreamItem takes effect
// once the derived object is built.
Tinput_file::Tinput_file(TCollection* Collection)
    : TBase_av_file(Collection),
      FFile_Cluster(std::make_unique<TFileCluster>()),
      Fstreams(std::make_unique<Tinput_streams>(this, [this](TCollection& c) { return NewStreamItem(c); })) {}

Tinput_file::~Tinput_file() = default;

std::unique_ptr<Tinput_stream> Tinput_file::NewStreamItem(TCollection& Streams) {
  return std::make_unique<Tinput_stream>(&Streams);
}

TBase_stream* Tinput_file::base_stream(int Index) const { return Fstreams->Items(Index); }

int Tinput_file::Getbase_stream_count() const { return Fstreams->Count(); }

QString Tinput_file::GetInfoText(int kind) const {
  if (kind == 1) return NumberText(Fframe_rate, 4, 2);
  if (kind == 3) {
    AVRational ratio = DoubleToRational(30, Faspect_ratio);
    return QStringLiteral("%1 (%2:%3)").arg(NumberText(Faspect_ratio, 3, 2)).arg(ratio.num).arg(ratio.den);
  }
  // Kinds 100 to 149 address streams 0 to 49. Offset and delay are added in microseconds before
  // the division, which drops the fraction: 40000 + 1500 shows 41.
  if (kind >= 100 && kind <= 149) {
    const Tinput_stream* stream = Fstreams->Items(kind - 100);
    return stream ? QString::number((stream->Pts_Offset() + stream->delay()) / 1000) : QString();
  }
  return TBase_av_file::GetInfoText(kind);
}

void Tinput_file::SetFile_Cluster(const TFileCluster& value) { FFile_Cluster->Assign(value); }

TFileAtom* Tinput_file::find_bad_file() const {
  for (int i = 0; i < FFile_Cluster->Count(); ++i) {
    TFileAtom* atom = FFile_Cluster->GetAtom(i);
    if (!atom->Check_file()) return atom;
  }
  return nullptr;
}

// The user's duration is in microseconds, so six hours give 0.25.
double Tinput_file::dtDuration() const { return static_cast<double>(duration_from_user()) / MICROSECONDS_PER_DAY; }

int64_t Tinput_file::one_frame_duration() const {
  // Written as a negation so that NaN is refused as well as zero and negative rates; 25 frames per
  // second give 40000 microseconds.
  if (!(Fframe_rate > 0)) return 0;
  return static_cast<int64_t>(1'000'000.0 / Fframe_rate);
}

int Tinput_file::video_stream_count() const {
  int count = 0;
  for (int i = 0; i < Fstreams->Count(); ++i) count += Fstreams->Items(i)->st_stream_type() == AVMEDIA_TYPE_VIDEO;
  return count;
}

int Tinput_file::audio_stream_count() const {
  int count = 0;
  for (int i = 0; i < Fstreams->Count(); ++i) count += Fstreams->Items(i)->st_stream_type() == AVMEDIA_TYPE_AUDIO;
  return count;
}

bool Tinput_file::has_interlaced_video() const {
  for (int i = 0; i < Fstreams->Count(); ++i) {
    const Tinput_stream* stream = Fstreams->Items(i);
    if (stream->st_stream_type() == AVMEDIA_TYPE_VIDEO && stream->Interlaced()) return true;
  }
  return false;
}

bool Tinput_file::Unused() const {
  for (int i = 0; i < Fstreams->Count(); ++i)
    if (!Fstreams->Items(i)->is_discarded()) return false;
  return true;
}

int32_t Tinput_file::Next_Queue_ID() const {
  auto* files = dynamic_cast<const TBase_av_files*>(Collection());
  if (!files) return 0;
  std::vector<TBase_av_file*> here;
  files->list_at_pos(FQueue_Pos, &here, false);
  // Starting at -1 makes the first number 0 when no file is found. Gaps are not filled: tracks 0
  // and 2 give 3.
  int32_t largest = -1;
  for (const TBase_av_file* file : here) largest = std::max(largest, file->Queue_ID());
  return largest + 1;
}

void Tinput_file::AssignTo(TPersistent& Dest) const {
  TBase_av_file::AssignTo(Dest);
  // The base part is already copied here, so a destination of another class still receives the
  // facts it shares.
  auto* dest = dynamic_cast<Tinput_file*>(&Dest);
  if (!dest) return;
  dest->FFile_Cluster->Assign(*FFile_Cluster);
  dest->Fstart_time = Fstart_time;
  dest->Faspect_ratio = Faspect_ratio;
  dest->Fframe_rate = Fframe_rate;
  dest->Fstart_Pts = Fstart_Pts;
  dest->Fstart_Dts = Fstart_Dts;
  dest->FSync_Ok = FSync_Ok;
  dest->Freal_frame_rate = Freal_frame_rate;
  dest->Freal_frame_rate_base = Freal_frame_rate_base;
  dest->Fstreams->Assign(*Fstreams);
}
