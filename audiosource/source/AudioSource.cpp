/*
 * Reads a media file for its audio: the streams are listed, and packets of the selected ones
 * become decoded samples. Open builds the list, InitRead or Open_Decoders opens the decoders, and
 * then both ReadFrame forms run a pending seek, fetch a packet through ReadPacket, set the
 * playback position and decode. One form appends to the stream's Channels buffer, the other copies
 * into the caller's memory. Play hands this same state to a thread, whose main-thread work is
 * served by a timer or by polling Playing. Close ends that thread before it releases the decoders
 * and the input.
 */
#include "audiosource/source/AudioSource.h"

#include <QFileInfo>
#include <QStringList>
#include <QTimer>
#include <cstring>

#include "audio/output/MCI_Out.h"
#include "audiosource/source/AudioSourcePlayThread.h"
#include "audiosource/source/MainThreadCall.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/AvOwners.h"
#include "mediaio/input/AvInputFile.h"
#include "mediaio/input/AvInputStream.h"

namespace {
constexpr int64_t kNoTime = AV_NOPTS_VALUE;

// The product is formed in 128 bits, since a large timestamp times a million can overflow 64. With
// a time base of 1/90000, t = 135000 gives 1500000. The division truncates, and a zero denominator
// gives 0.
int64_t ToMicroseconds(int64_t t, AVRational tb) {
  if (tb.den == 0) return 0;
  return static_cast<int64_t>(static_cast<__int128>(t) * tb.num * 1000000 / tb.den);
}

// The inverse of ToMicroseconds: 1500000 with a time base of 1/48000 gives 72000. A zero numerator
// would divide by zero, so it gives 0.
int64_t FromMicroseconds(int64_t us, AVRational tb) {
  if (tb.num == 0) return 0;
  return static_cast<int64_t>(static_cast<__int128>(us) * tb.den / (static_cast<__int128>(tb.num) * 1000000));
}

// The interleaved twin of a decoder's sample format; signed 16-bit when it names none.
AVSampleFormat PackedFormat(int format) {
  switch (format) {
    case AV_SAMPLE_FMT_U8P: return AV_SAMPLE_FMT_U8;
    case AV_SAMPLE_FMT_S16P: return AV_SAMPLE_FMT_S16;
    case AV_SAMPLE_FMT_S32P: return AV_SAMPLE_FMT_S32;
    case AV_SAMPLE_FMT_FLTP: return AV_SAMPLE_FMT_FLT;
    case AV_SAMPLE_FMT_DBLP: return AV_SAMPLE_FMT_DBL;
    case AV_SAMPLE_FMT_NONE: return AV_SAMPLE_FMT_S16;
    default: return static_cast<AVSampleFormat>(format);
  }
}

// Trimming comes first, so that a quote behind blanks is still found. Each end loses at most one
// quote, whether or not the other end has one.
QString Unquoted(QString part) {
  part = part.trimmed();
  if (part.startsWith(u'"')) part.remove(0, 1);
  if (part.endsWith(u'"')) part.chop(1);
  return part;
}
}  // namespace

TAudioSource::TAudioSource() : OutputFactory([] { return std::make_unique<TMCI_Out>(); }) {}

// Close waits for the play thread, which works on this object's members, so it must be done before
// they are destroyed.
TAudioSource::~TAudioSource() { Close(); }

QString TAudioSource::FileName() const {
  return FFileCluster.Count() > 0 ? FFileCluster.GetAtom(0)->FileName() : QString();
}

void TAudioSource::SetFileName(const QString& Text) {
  // The input must be closed before the cluster it was opened from is emptied.
  Close();
  FFileCluster.Clear();
  for (const QString& raw : Text.split(u'|')) {
    const QString part = Unquoted(raw);
    if (!part.isEmpty()) FFileCluster.AddFileAtom(part);
  }
}

// Probes with an input of its own, so a file that is already open keeps its state and read
// position.
bool TAudioSource::find_file_format() {
  if (FFileCluster.Count() == 0 || !QFileInfo(FileName()).isFile()) return false;
  TAv_input_file probe;
  probe.SetFile_Cluster(FFileCluster);
  return probe.find_file_format();
}

bool TAudioSource::Open() {
  Close();
  // Close leaves the stream list standing, so it is emptied here; references obtained from Streams
  // end with this call.
  FStreams.clear();
  FHasAudio = FHasVideo = FHasSubtitle = FHasData = FHasUnknown = false;
  Fplayback_position = 0;
  if (FFileCluster.Count() == 0) return false;
  auto input = std::make_unique<TAv_input_file>();
  input->SetFile_Cluster(FFileCluster);
  if (!input->open()) {
    FLast_Error = input->last_error();
    return false;
  }
  FInput = std::move(input);
  FOpened = true;
  FDuration = PlayingTimeOf(*FInput);
  FAccurate_Duration = 0;
  // The table is indexed by container stream and holds null for streams without audio, while
  // FStreams counts audio streams alone. With video at 0 and audio at 1 and 2, FStreams[0] is
  // table entry 1. The table does not own its entries.
  FStreamsTable.assign(static_cast<size_t>(FInput->av_stream_count()), nullptr);
  for (int i = 0; i < FInput->av_stream_count(); ++i) {
    TAV_Input_Stream& s = *FInput->av_stream(i);
    switch (s.st_stream_type()) {
      case AVMEDIA_TYPE_VIDEO: FHasVideo = true; break;
      case AVMEDIA_TYPE_AUDIO: {
        FHasAudio = true;
        auto io = std::make_unique<TAudioFile_IO>();
        io->Build(s);
        io->SetDescription(s.description());
        FStreamsTable[static_cast<size_t>(i)] = io.get();
        FStreams.push_back(std::move(io));
        break;
      }
      case AVMEDIA_TYPE_DATA: FHasData = true; break;
      case AVMEDIA_TYPE_SUBTITLE: FHasSubtitle = true; break;
      default: FHasUnknown = true; break;
    }
  }
  return true;
}

int64_t TAudioSource::PlayingTimeOf(const TAv_input_file& input) {
  // A negative duration, such as FFmpeg's mark for an unknown one, becomes 0 and so lets the loop
  // look at the audio streams.
  int64_t duration = std::max<int64_t>(0, input.duration_from_file());
  for (int i = 0; duration == 0 && i < input.av_stream_count(); ++i) {
    const TAV_Input_Stream& s = *input.av_stream(i);
    if (s.st_stream_type() == AVMEDIA_TYPE_AUDIO && s.st && s.st->duration > 0)
      duration = ToMicroseconds(s.st->duration, s.st->time_base);
  }
  return duration;
}

// The play thread is waited for even when nothing is open. The decoders go before FInput, because
// FileStream points into the streams of that input.
bool TAudioSource::Close() {
  WaitForPlayThread();
  if (!FOpened) return false;
  FStreamsTable.clear();
  Close_Decoders();
  FSt = nullptr;
  FInput.reset();
  FOpened = false;
  return true;
}

int32_t TAudioSource::LastReadResult() const { return FInput ? FInput->last_error() : 0; }

bool TAudioSource::DurationEstimated() const {
  const AVFormatContext* ctx = FInput ? FInput->context() : nullptr;
  return !ctx || ctx->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
}

QString TAudioSource::StreamDescription(int ContainerIndex) const {
  if (!FInput || ContainerIndex < 0 || ContainerIndex >= FInput->av_stream_count()) return "Not a valid stream";
  return FInput->av_stream(ContainerIndex)->description();
}

// Opens the decoders of the selected streams and leaves those already open alone. One failure
// closes them all again, so reading does not start with half a selection. With no stream selected
// the result is false.
bool TAudioSource::Open_Decoders() {
  if (!FOpened) return false;
  bool any = false;
  for (auto& io : FStreams) {
    if (!io->SelectForPlay()) continue;
    if (!io->Opened()) {
      if (!io->FileStream()->open_decoder(0, false)) {
        Close_Decoders();
        return false;
      }
      io->SetOpened(true);
      io->Channels().set_buffer_size(0);
      io->Channels().set_own_buffer(true);
    }
    any = true;
  }
  FSt = nullptr;
  FRead_Initialized = any;
  return any;
}

bool TAudioSource::Close_Decoders() {
  FRead_Initialized = false;
  bool closed = false;
  for (auto& io : FStreams) {
    if (!io->Opened()) continue;
    io->FileStream()->close_decoder();
    io->SetOpened(false);
    closed = true;
  }
  return closed;
}

bool TAudioSource::InitRead() {
  if (FRead_Initialized) return true;
  return Open_Decoders();
}

// The number counts audio streams, not container streams. While decoders are open it is not looked
// at, so changing the stream takes a Close_Decoders first.
bool TAudioSource::InitRead(int audiostream_index) {
  if (FRead_Initialized) return true;
  if (FStreams.empty()) return false;
  if (audiostream_index < 0 || audiostream_index >= StreamCount()) audiostream_index = 0;
  for (int i = 0; i < StreamCount(); ++i) Streams(i).SetSelectForPlay(i == audiostream_index);
  return Open_Decoders();
}

// Only notes the request; the next ReadFrame carries it out before fetching a packet, so the
// demuxer is not moved in the middle of a read. A later request replaces one still waiting.
void TAudioSource::SetPlayback_position(int64_t v) {
  std::lock_guard lock(FPlayCritS);
  Fseek_position = v;
  Fseek_pending = true;
}

void TAudioSource::RunPendingSeek() {
  if (!Fseek_pending) return;
  do_seek(Fseek_position);
  // The position shown is the one asked for until a packet with valid timestamps replaces it.
  Fplayback_position = Fseek_position;
  Fseek_pending = false;
}

// Needs an open decoder. The seek names container stream 0, so the target is expressed in that
// stream's time base, even when the audio is another stream.
int64_t TAudioSource::do_seek(int64_t at_pos) {
  if (!FInput) return 0;
  if (!FSt) {
    for (TAudioFile_IO* io : FStreamsTable)
      if (io && io->Opened()) {
        FSt = io;
        break;
      }
    if (!FSt) return 0;
  }
  AVFormatContext* ctx = FInput->context();
  if (!ctx || ctx->nb_streams == 0) return 0;
  const AVRational tb = ctx->streams[0]->time_base;
  const int64_t target = FromMicroseconds(at_pos, tb);
  FLast_Error = Avformat().av_seek_frame(ctx, 0, target, 0);
  // What the decoders hold belongs to the old position and would otherwise be heard after the
  // jump.
  for (auto& io : FStreams)
    if (io->Opened() && io->FileStream()->decoder()) io->FileStream()->decoder()->Reset();
  FDrained = false;
  // One packet is read to learn where the seek landed. It is not decoded, so reading resumes
  // behind it, and the result is therefore its end: pts 48000 and duration 1024 at 1/48000 give
  // 1021333. Without a usable packet the target itself is returned.
  TAvPacketPtr pkt = MakeAvPacket();
  if (!pkt || !FInput->read_packet(pkt)) return ToMicroseconds(target, tb);
  const int index = pkt->stream_index;
  if (pkt->pts == kNoTime || index < 0 || index >= static_cast<int>(ctx->nb_streams)) return ToMicroseconds(target, tb);
  // The packet's own stream's time base, whichever stream it belongs to.
  return ToMicroseconds(pkt->pts + pkt->duration, ctx->streams[index]->time_base);
}

// A packet with a pts and a dts of at least 0 becomes the new anchor and clears the sample counts.
// For others the position is worked out from the anchor and the samples counted by the buffer form
// of ReadFrame, less the last chunk: anchor 2000000 and two chunks of 1024 at 48000 Hz give
// 2021333.
void TAudioSource::SetPacketPosition(const AVPacket& Pkt, const TAudioFile_IO& Stream) {
  if (Pkt.dts != kNoTime && Pkt.dts >= 0 && Pkt.pts != kNoTime) {
    Fplayback_position = ToMicroseconds(Pkt.pts, Stream.FileStream()->st->time_base);
    FLastValidPts = Fplayback_position;
    FSamplesSinceLastValidPts = 0;
    FLastFrameSize = 0;
  } else if (Stream.Channels().sample_rate > 0) {
    Fplayback_position =
        FLastValidPts + (FSamplesSinceLastValidPts - FLastFrameSize) * 1000000 / Stream.Channels().sample_rate;
  }
}

// FPkt is reused, so Pkt is valid until the next call. Stream becomes null for a packet that is
// not audio or whose index lies beyond the table built by Open; the callers skip those.
bool TAudioSource::ReadPacket(TAudioFile_IO*& Stream, AVPacket*& Pkt) {
  if (!FInput) return false;
  if (!FPkt) FPkt = MakeAvPacket();
  Avcodec().av_packet_unref(FPkt.get());
  if (!FInput->read_packet(FPkt)) return false;
  const int index = FPkt->stream_index;
  FSt = index >= 0 && index < static_cast<int>(FStreamsTable.size()) ? FStreamsTable[static_cast<size_t>(index)]
                                                                     : nullptr;
  Stream = FSt;
  Pkt = FPkt.get();
  return true;
}

void TAudioSource::AppendToBuffer(TAudioFile_IO& Stream, const TAvDecodedAudio& Decoded) {
  if (FNarrowS32ToS16 && Decoded.format == AV_SAMPLE_FMT_S32) {
    FNarrowed = Decoded;
    NarrowS32ToS16(FNarrowed);
  }
  const TAvDecodedAudio& Chunk = FNarrowS32ToS16 && Decoded.format == AV_SAMPLE_FMT_S32 ? FNarrowed : Decoded;
  TAudioIO& io = Stream.Channels();
  // Samples of two formats cannot share one buffer. A change describes the stream anew and
  // discards what is still queued, so a reader should take its samples after each ReadFrame.
  if (!Stream.Match(Chunk)) {
    Stream.Build(Chunk);
    io.set_sample_count(0);
  }
  if (io.channel_count() == 0 || Chunk.samples <= 0) return;
  // Room for at least a second more, so that a frame rarely needs a second allocation.
  if (io.buffer_size() - io.sample_count() < Chunk.samples)
    io.Reserve(int64_t{io.sample_count()} + std::max<int64_t>(Chunk.samples, io.sample_rate));
  io.Submit_buffer(this, Chunk.data.data(), Chunk.samples);
}

// Skips packets of streams that are not open and goes on when a packet yields no samples, as with
// decoders that need several before the first output. False means that no further packet came; the
// samples still in the decoder are then fetched with DrainDecoder.
bool TAudioSource::ReadFrame(TAudioFile_IO*& Stream) {
  RunPendingSeek();
  AVPacket* pkt = nullptr;
  for (;;) {
    if (!ReadPacket(Stream, pkt)) return false;
    if (!FSt || !FSt->Opened()) continue;
    SetPacketPosition(*pkt, *FSt);
    FChunks.clear();
    FSt->FileStream()->decode_audio(pkt, PackedFormat(FSt->FileStream()->st->codecpar->format), FChunks);
    bool produced = false;
    for (const TAvDecodedAudio& c : FChunks) {
      AppendToBuffer(*FSt, c);
      produced |= c.samples > 0;
    }
    if (produced) return true;
  }
}

bool TAudioSource::DrainDecoder(TAudioFile_IO& Stream) {
  if (!Stream.Opened()) return false;
  FChunks.clear();
  Stream.FileStream()->decode_audio(nullptr, PackedFormat(Stream.FileStream()->st->codecpar->format), FChunks);
  // A null packet puts an FFmpeg decoder into draining, after which it takes no packets until it
  // is flushed; the reset prepares it for reading after a seek.
  Stream.FileStream()->decoder()->Reset();
  bool produced = false;
  for (const TAvDecodedAudio& c : FChunks) {
    AppendToBuffer(Stream, c);
    produced |= c.samples > 0;
  }
  return produced;
}

// Data_buff should have room for the frames of a whole packet, because what exceeds data_size is
// not kept for the next call. Unlike the queue form, this one drains the decoder by itself at the
// end.
int TAudioSource::ReadFrame(TAudioFile_IO*& Stream, uint8_t* Data_buff, int data_size) {
  RunPendingSeek();
  AVPacket* pkt = nullptr;
  for (;;) {
    FChunks.clear();
    if (ReadPacket(Stream, pkt)) {
      if (!FSt || !FSt->Opened()) continue;
      SetPacketPosition(*pkt, *FSt);
      FSt->FileStream()->decode_audio(pkt, PackedFormat(FSt->FileStream()->st->codecpar->format), FChunks);
    } else {
      // At the end, once: what the decoders hold back.
      if (FDrained) return 0;
      // Set before draining, so that the next call at the end returns 0. A seek or a new Play
      // clears it.
      FDrained = true;
      for (auto& io : FStreams) {
        if (!io->Opened()) continue;
        io->FileStream()->decode_audio(nullptr, PackedFormat(io->FileStream()->st->codecpar->format), FChunks);
        io->FileStream()->decoder()->Reset();
        FSt = Stream = io.get();
        break;
      }
      if (!FSt || FChunks.empty()) return 0;
    }
    int bytes = 0;
    for (const TAvDecodedAudio& c : FChunks) {
      const int n = std::min<int>(static_cast<int>(c.data.size()), data_size - bytes);
      if (n <= 0) break;
      std::memcpy(Data_buff + bytes, c.data.data(), static_cast<size_t>(n));
      bytes += n;
      FSt->SetLastDecoded(c);
      // Turns bytes back into sample frames: a chunk of 4096 bytes with 1024 samples has 4 bytes
      // each, so 2048 copied bytes count as 512. SetPacketPosition uses these counts when
      // timestamps are missing.
      const int frameBytes = c.samples > 0 ? static_cast<int>(c.data.size()) / c.samples : 0;
      FLastFrameSize = frameBytes > 0 ? n / frameBytes : 0;
      FSamplesSinceLastValidPts += FLastFrameSize;
    }
    if (bytes > 0) return bytes;
  }
}

// The decoders must be open already. On the application thread a timer polls Playing every 5 ms; a
// caller on another thread has to poll Playing itself for the end to be noticed.
bool TAudioSource::Play() {
  if (FPlayThread) return true;
  if (!FRead_Initialized) return false;
  if (OnApplicationThread()) {
    // Chain requests and progress run here; the end handler too, once the thread ended.
    FMainThread.SetServed(true);
    if (!FServeTimer) {
      FServeTimer = std::make_unique<QTimer>();
      QObject::connect(FServeTimer.get(), &QTimer::timeout, [this] { Playing(); });
    }
    FServeTimer->start(5);
  }
  {
    std::lock_guard lock(FPlayCritS);
    FDrained = false;
    FPlayThread = std::make_unique<TAudioSourcePlayThread>(*this);
    FPlayThread->Start();
  }
  // Called after the lock is released, because a handler that calls Stop or SetPlayback_position
  // takes the same non-recursive mutex.
  if (OnPlaybackStart) OnPlaybackStart(*this);
  return true;
}

// Leaves a signal and returns without waiting; the thread is joined later through Playing or
// Close.
bool TAudioSource::Stop(bool Instant) {
  if (!FPlayThread) return false;
  std::lock_guard lock(FPlayCritS);
  FPlayThread->SetSignal(Instant ? PS_IMMEDIAT_STOP : PS_STOP);
  return true;
}

// Thread, served flag and timer are put back before OnPlaybackEnd is called, so a handler may
// start the next preview without having its setup undone here.
void TAudioSource::ReapPlayThread() {
  FMainThread.RunPending();
  if (!FPlayThread || !FPlayThread->Finished()) return;
  FPlayThread->Join();
  FPlayThread.reset();
  FMainThread.SetServed(false);
  if (FServeTimer) FServeTimer->stop();
  if (OnPlaybackEnd) OnPlaybackEnd(*this);
}

bool TAudioSource::Playing() {
  ReapPlayThread();
  return FPlayThread != nullptr;
}

// Since it ends in ReapPlayThread, OnPlaybackEnd can fire from inside Close, Open, SetFileName and
// the destructor.
void TAudioSource::WaitForPlayThread() {
  if (!FPlayThread) return;
  Stop(true);
  // The thread may wait for a main-thread call: let it run while waiting.
  while (!FPlayThread->Finished()) {
    FMainThread.RunPending();
    FPlayThread->WaitFinished(std::chrono::milliseconds(1));
  }
  ReapPlayThread();
}

int64_t TAudioSource::Mci_Playback_Position() {
  if (!FPlayThread) return -1;
  return FPlayThread->OutputPosition();
}
