// The encode of the item's selected stream into a new file (the MP3 conversion).
#include <QFile>

#include "audiosource/source/AudioSourceItem.h"
#include "foundation/streams/FileCluster.h"
#include "mediaio/encode/AvEncoderBase.h"
#include "media/ff/AvLibraries.h"
#include "mediaio/input/AvInputFile.h"
#include "mediaio/input/AvInputStream.h"
#include "mediaio/queues/RipAudioBufferListDispatcher.h"

namespace {
// Limits how often EncoderAudio refills for one request: rounds 0 to 19 pump packets and round 20
// makes a last take, so 21 takes and 20 refills at most.
constexpr int kPumpRounds = 20;
}

// Takes from the queue first and reads packets when that falls short, so data already decoded goes
// out before more input is read. The result is true when exactly audio_size bytes were copied. At
// the end of the input the loop makes one more take after the flush and then leaves.
bool TAudioSourceItem::EncoderAudio(int stream_index, uint8_t* buffer, int audio_size) {
  bool have_audio = false;
  for (int r = 0;; ++r) {
    TRipAudioBufferList* queue = FAudioBuffers->FindByOutputStreamIndex(stream_index);
    if (queue)
      have_audio = queue->GetDecoded(buffer, audio_size) == audio_size;
    else
      FAudioBuffers->SetMinSize(FAudioBuffers->MinSize() + 1);
    if (have_audio || r >= kPumpRounds || InFile->eof_reached()) break;
    // The loop below reads while the dispatcher starves. A dispatcher that is satisfied although
    // this take fell short gets a higher minimum, or no packet would be read.
    if (!FAudioBuffers->Starving()) FAudioBuffers->SetMinSize(FAudioBuffers->MinSize() + 1);
    TAV_Input_Stream* encoded = InFile->av_stream(FAvAudio->Streams(StreamIndex()).StreamIndex());
    TAvPacketPtr pkt = MakeAvPacket();
    while (!FEnc->cancel_requested() && FAudioBuffers->Starving() && InFile->read_packet(pkt)) {
      if (pkt->stream_index == encoded->Index()) FAudioBuffers->Dispatch(pkt.get(), encoded);
      // The same packet is reused for the next read, so its data is released for packets of other
      // streams too.
      Avcodec().av_packet_unref(pkt.get());
    }
    if (InFile->eof_reached() || InFile->last_error() < 0) {
      // The end of the input: the decoder's and the chain's tails join the queue.
      FAudioBuffers->Dispatch(nullptr, encoded);
      FAudioBuffers->Flush();
    }
  }
  return have_audio;
}

bool TAudioSourceItem::Encode(const QString& aOutputFileName, const QString& aProfile, int, void* aNode) {
  if (!FInitialized || aOutputFileName.isEmpty()) return false;
  FNode = aNode;
  FEnc = std::make_unique<TAvEncoderBase>();
  InFile = std::make_unique<TAv_input_file>();
  FAudioBuffers = std::make_unique<TRipAudioBufferListDispatcher>();
  SetOutputProfile(aProfile);
  PrepareRead();
  bool result = false;
  // The item's stream index counts the source's own list; this maps it to the index in the
  // container. Without streams it is -1, and the condition below fails before the input is opened.
  const int container = FAvAudio->StreamCount() > 0 ? FAvAudio->Streams(StreamIndex()).StreamIndex() : -1;
  TFileCluster cluster;
  cluster.AddFileAtom(FFileName);
  InFile->SetFile_Cluster(cluster);
  if (container >= 0 && InFile->open() && container < InFile->av_stream_count() &&
      InFile->av_stream(container)->open_decoder(0, false)) {
    FEnc->Setfile_name(aOutputFileName);
    // Reached after the input and its decoder have opened, so a failure there leaves an existing
    // output file alone.
    QFile::remove(aOutputFileName);
    TAV_Input_Stream* input = InFile->av_stream(container);
    TFFmpegOutputStream* out = FEnc->streams().Add();
    out->Setcodec_type(input->st_stream_type());
    out->Setcodec_id(Option("codec"));
    out->Setoptions(FOutputOptions);
    input->Setoutput_V3stream(out);
    FEnc->Setduration(static_cast<double>(InFile->duration_from_user()) / 1000000.0);
    FEnc->OnAudio = [this](TAvEncoderBase*, Tchapter*, TFFmpegOutputStream* s, uint8_t* buffer, int& audio_size,
                           bool& have_audio) {
      have_audio = EncoderAudio(s->Index(), buffer, audio_size);
      if (have_audio) return;
      // Fewer bytes than one frame remain at the end: they are encoded as a short frame.
      TRipAudioBufferList* queue = FAudioBuffers->FindByOutputStreamIndex(s->Index());
      // With 1000 bytes left of a 4608-byte request, audio_size becomes 1000 and tells the encoder
      // the real length.
      const int rest = queue ? std::min(queue->RemainingBufferSize(), audio_size) : 0;
      if (rest > 0 && queue->GetDecoded(buffer, rest) == rest) {
        audio_size = rest;
        have_audio = true;
      }
    };
    FEnc->OnProgress = [this](TAvEncoderBase*, int64_t current, int64_t total, int64_t, int64_t, int64_t) {
      if (!OnMP3ConversionProgress || !FNode || total <= 0) return;
      bool cancelled = false;
      OnMP3ConversionProgress(*this, static_cast<long double>(current) / static_cast<long double>(total), cancelled,
                              FNode);
      if (cancelled) CancelEncoding();
    };
    // CancelEncoding sees the encoder while encode() runs; the pointer is cleared before FEnc is
    // destroyed.
    FRunningEncoder = FEnc.get();
    // A cancelled encode counts as failed even when encode() returns true, so its output files are
    // removed below.
    result = FEnc->encode() && !FEnc->cancel_requested();
    FRunningEncoder = nullptr;
    if (!result)
      for (int i = 0; i < FEnc->OutputFileCluster().Count(); ++i)
        QFile::remove(FEnc->OutputFileCluster().GetAtom(i)->FileName());
  }
  FEnc.reset();
  FAudioBuffers = std::make_unique<TRipAudioBufferListDispatcher>();
  InFile.reset();
  return result;
}

bool TAudioSourceItem::CancelEncoding() {
  TAvEncoderBase* enc = FRunningEncoder.load();
  return enc && enc->RequestCancel();
}
