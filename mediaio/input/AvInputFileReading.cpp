// Packets on one continuous timeline: sections discovered by reading ahead, packet
// times mapped into their section's place, durations where the container gives none.
#include <limits>

#include "foundation/log/Log.h"
#include "foundation/streams/FileCluster.h"
#include "media/ff/AvHelpers.h"
#include "media/ff/AvLibraries.h"
#include "mediaio/input/AvInputFile.h"
#include "mediaio/input/AvTime.h"
#include "media/registry/AvFormatInput.h"

namespace {

constexpr size_t kReadAheadPerStream = 40;
// An input that keeps answering "again" is taken as failing rather than waited on.
constexpr int kAgainRetries = 1000;
constexpr int64_t kDefaultDuration = 32000;

int64_t PerRate(int64_t samples, int rate) { return samples * 1000000 / rate; }

}  // namespace

void TAv_input_file::NewSection() {
  FSections.emplace_back(static_cast<size_t>(Fstreams->Count()));
  FSection_Index = static_cast<int>(FSections.size()) - 1;
}

void TAv_input_file::RestartTimeline() {
  for (int i = 0; i < Fstreams->Count(); ++i) {
    av_stream(i)->Init();
    av_stream(i)->Timing_ok = av_stream(i)->Duration_ok = false;
  }
  FSections.clear();
  FSection_Index = -1;
  NewSection();
}

bool TAv_input_file::read_packet(TAvPacketPtr& pkt) {
  if (!FInput) return false;
  if (!pkt) pkt = MakeAvPacket();
  Flast_error = FInput->ReadFrame(pkt.get());
  return Flast_error >= 0;
}

// The next packet of a listed stream into pkt; false at the end or on an error.
bool TAv_input_file::ReadIntoSection(TAvPacketPtr& pkt) {
  int again = 0;
  for (;;) {
    pkt = MakeAvPacket();
    if (read_packet(pkt)) {
      if (pkt->stream_index >= 0 && pkt->stream_index < Fstreams->Count()) return true;
      continue;
    }
    if (Flast_error != AVERROR(EAGAIN) || ++again > kAgainRetries) return false;
  }
}

bool TAv_input_file::TakeQueued(TAvPacketPtr& pkt, int& section) {
  for (size_t i = 0; i < FSections.size(); ++i) {
    auto& queue = FSections[i].Packets;
    if (queue.empty()) continue;
    pkt = std::move(queue.front());
    queue.pop_front();
    section = static_cast<int>(i);
    return true;
  }
  return false;
}

void TAv_input_file::DiscoverPacket(TAvPacketPtr pkt) {
  TSection_Global_Information& section = FSections[static_cast<size_t>(FSection_Index)];
  const auto index = static_cast<size_t>(pkt->stream_index);
  TAV_Input_Stream& s = *av_stream(pkt->stream_index);
  int64_t t = 0;
  if (s.Discard() || !s.get_scaled_timing(*pkt, t)) {
    ++section.streams[index].NoTiming_count;
    if (!s.Discard()) section.Packets.push_back(std::move(pkt));
    return;
  }
  const int64_t duration = pkt->duration > 0 ? ToMicroseconds(pkt->duration, s.st->time_base) : 0;
  if (section.Accept(index, t)) {
    TSection_Stream_Information& info = section.streams[index];
    info.Duration = AddTime(AddTime(t, duration), -info.First_DTS);
    section.Packets.push_back(std::move(pkt));
    bool all = true;
    for (int i = 0; i < Fstreams->Count() && all; ++i)
      all = !av_stream(i)->in_timings() || section.streams[static_cast<size_t>(i)].initialized;
    if (all) section.state = TSection_State::SS_INITIALIZED;
    return;
  }
  if (FSection_Index > 0) {
    TSection_Global_Information& previous = FSections[static_cast<size_t>(FSection_Index) - 1];
    if (previous.Accept(index, t)) {
      if (!section.streams[index].initialized) {
        TSection_Stream_Information& info = previous.streams[index];
        info.First_DTS = std::min(info.First_DTS, t);
        info.Duration = AddTime(AddTime(t, duration), -info.First_DTS);
        previous.Packets.push_back(std::move(pkt));
      }
      return;
    }
  }
  if (t > section.base_DTS) {
    // Times that went back to the start of something new: this packet starts it.
    section.Reset();
    DiscoverPacket(std::move(pkt));
  }
}

void TAv_input_file::CloseDiscovery() {
  TSection_Global_Information& section = FSections[static_cast<size_t>(FSection_Index)];
  if (section.state != TSection_State::SS_DISCOVERING && section.state != TSection_State::SS_INITIALIZED) return;
  int64_t base = std::numeric_limits<int64_t>::max();
  for (int i = 0; i < Fstreams->Count(); ++i) {
    const TSection_Stream_Information& info = section.streams[static_cast<size_t>(i)];
    if (info.initialized && av_stream(i)->in_timings()) base = std::min(base, info.First_DTS);
  }
  section.base_DTS = base;
  if (FSection_Index > 0) {
    TSection_Global_Information& previous = FSections[static_cast<size_t>(FSection_Index) - 1];
    int64_t length = 0;
    for (int i = 0; i < Fstreams->Count(); ++i)
      if (av_stream(i)->in_timings()) length = std::max(length, previous.streams[static_cast<size_t>(i)].Duration);
    if (FWith_Log) AddToLog(LK_INFO, QStringLiteral("Previous Section duration: %1").arg(DurationText(length)));
    section.DTS_Offset = AddTime(previous.DTS_Offset, length);
    previous.state = TSection_State::SS_CLOSED;
  }
  section.state = TSection_State::SS_INITIALIZED;
}

bool TAv_input_file::complete_section(TAvPacketPtr pkt) {
  if (pkt) NewSection();
  if (FSections.empty() || FSections[static_cast<size_t>(FSection_Index)].state != TSection_State::SS_NEW) return false;
  const size_t limit = kReadAheadPerStream * static_cast<size_t>(std::max(Fstreams->Count(), 1));
  for (;;) {
    if (!pkt && !ReadIntoSection(pkt)) break;
    DiscoverPacket(std::move(pkt));
    pkt.reset();
    const TSection_Global_Information& section = FSections[static_cast<size_t>(FSection_Index)];
    if (section.state == TSection_State::SS_INITIALIZED || section.Packets.size() > limit) break;
  }
  CloseDiscovery();
  return true;
}

int64_t TAv_input_file::PacketDuration(const AVPacket& pkt, const TAV_Input_Stream& s) const {
  const AVCodecParameters& c = *s.st->codecpar;
  const int rate = c.sample_rate;
  const bool audio = s.st_stream_type() == AVMEDIA_TYPE_AUDIO;
  if (s.Duration_ok && !s.bad_demux_timing()) {
    if (audio && c.codec_id == AV_CODEC_ID_DTS && rate >= 1) return PerRate(512, rate);
    const int64_t duration = ToMicroseconds(pkt.duration, s.st->time_base);
    if (duration != AV_NOPTS_VALUE) return duration;
  }
  if (s.st_stream_type() == AVMEDIA_TYPE_VIDEO) {
    const int64_t frame = one_frame_duration();
    return frame > 0 ? frame : kDefaultDuration;
  }
  // Every division is guarded: a broken header gives the default, never a fault.
  if (!audio || rate < 1) return kDefaultDuration;
  switch (c.codec_id) {
    case AV_CODEC_ID_MP3: return c.frame_size > 0 ? PerRate(c.frame_size, rate) : kDefaultDuration;
    case AV_CODEC_ID_AAC: return PerRate(1024, rate);
    case AV_CODEC_ID_AC3: return PerRate(1536, rate);
    case AV_CODEC_ID_DTS: return PerRate(512, rate);
    case AV_CODEC_ID_COOK: return c.bit_rate > 0 ? int64_t{8} * 1000000 * pkt.size / c.bit_rate : PerRate(1536, rate);
    default: return kDefaultDuration;  // 5.1 keeps no codec time base in a stream's parameters
  }
}

bool TAv_input_file::PlaceOnTimeline(TAvPacketPtr& pkt, TAV_Input_Stream& s, int section_index, bool queued) {
  TSection_Global_Information& section = FSections[static_cast<size_t>(section_index)];
  const auto index = static_cast<size_t>(pkt->stream_index);
  int64_t t = 0;
  if (s.bad_demux_timing() || !s.get_scaled_timing(*pkt, t)) {
    s.Timing_ok = false;
    s.current_dts = s.next_dts;
  } else if (s.Timing_ok && s.in_timings() && !queued && !section.Accept(index, t)) {
    if (FWith_Log) {
      const int64_t latest = section.LatestTime();
      if (t > latest)
        AddToLog(LK_INFO, QStringLiteral("New video section added because of %1 GAP in source timestamp")
                              .arg(DurationText(AddTime(t, -latest))));
      else
        AddToLog(LK_INFO, QStringLiteral("New video section added because of timestamp reset to %1 in source")
                              .arg(DurationText(AddTime(t, -section.base_DTS))));
    }
    return false;
  } else {
    s.current_dts = section.TimelineTime(index, t);
    s.Timing_ok = true;
  }
  s.Duration_ok = pkt->duration > 0;
  s.current_duration = PacketDuration(*pkt, s);
  s.next_dts = AddTime(s.current_dts, s.current_duration);
  section.streams[index].Duration = AddTime(s.next_dts, -section.DTS_Offset);
  ++s.nb_frames_read;
  Frelative_demux_duration = std::max(Frelative_demux_duration, AddTime(s.next_dts, -FSections.front().DTS_Offset));
  return true;
}

bool TAv_input_file::read_frame(TAvPacketPtr& pkt, TAV_Input_Stream*& in_stream) {
  in_stream = nullptr;
  bool result = Fopened && !FSections.empty();
  // A discontinuity starts a section and the loop goes round again: the packet then
  // comes out of that section's queue, which never starts another.
  while (result) {
    if (FSections[static_cast<size_t>(FSection_Index)].state == TSection_State::SS_NEW && !complete_section(nullptr)) {
      result = false;
      break;
    }
    int section = FSection_Index;
    const bool queued = TakeQueued(pkt, section);
    if (!queued && !ReadIntoSection(pkt)) {
      result = false;
      break;
    }
    TAV_Input_Stream& s = *av_stream(pkt->stream_index);
    if (PlaceOnTimeline(pkt, s, section, queued)) {
      in_stream = &s;
      break;
    }
    complete_section(std::move(pkt));
  }
  if (!result) pkt.reset();
  feof_reached = !result;
  return result;
}

void TAv_input_file::ReportProgress(int64_t duration) {
  if (!FOnAccurateDurationComputationProgress) return;
  try {
    const int64_t position = FInput ? FInput->Position() : 0;
    FOnAccurateDurationComputationProgress(*this, position, FPhysicalFileCluster->Size(), duration);
  } catch (...) {
    // A progress handler's failure is not the reading's.
  }
}

int64_t TAv_input_file::compute_accurate_duration() {
  close();
  if (!re_open()) return 0;
  FCancelRequested = false;
  int64_t reached = 0;
  TAvPacketPtr pkt;
  TAV_Input_Stream* s = nullptr;
  while (!FCancelRequested && read_frame(pkt, s)) {
    reached = std::max<int64_t>(s->current_dts, 0);
    ReportProgress(reached);
    pkt.reset();
  }
  AVFormatContext* ctx = FInput ? FInput->Context() : nullptr;
  const int64_t read = FInput ? FInput->Position() : 0;
  int64_t result = reached;
  if (FCancelRequested && read > 0)
    result = static_cast<int64_t>((static_cast<__int128>(reached) * FPhysicalFileCluster->Size() + read / 2) / read);
  else
    FAccurate_ok = true;
  if (ctx) {
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
      AVStream* st = ctx->streams[i];
      if (st->duration == AV_NOPTS_VALUE || st->duration == 0) st->duration = FromMicroseconds(result, st->time_base);
    }
    ctx->duration = result;
  }
  return result;
}
