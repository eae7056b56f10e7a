#include "mediaio/queues/tests/QueueDecodingTestSupport.h"

#include "mediaio/input/AvInputFile.h"
#include "media/model/OutputStreamDescriptor.h"
#include "mediaio/queues/RipAudioBufferListDispatcher.h"

namespace fenwix::test {

namespace {

void TakeAll(TRipAudioBufferList& list, int32_t request, std::vector<uint8_t>& out) {
  for (;;) {
    const int32_t n = request > 0 ? request : list.RemainingBufferSize();
    if (n <= 0) return;
    std::vector<uint8_t> chunk(static_cast<size_t>(n));
    if (list.GetDecoded(chunk.data(), n) != n) return;
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
}

}  // namespace

TQueuedAudio DecodeThroughQueues(TAv_input_file& file, const QStringList& options, int32_t request) {
  TCollectionOf<TBase_OutputStream> outputs(nullptr,
                                            [](TCollection& c) { return std::make_unique<TBase_OutputStream>(&c); });
  std::vector<TAV_Input_Stream*> audio;
  for (int i = 0; i < file.streams().Count(); ++i) {
    TAV_Input_Stream* s = file.av_stream(i);
    if (s->st_stream_type() != AVMEDIA_TYPE_AUDIO) continue;
    TBase_OutputStream* out = outputs.Add();
    out->Setoptions(options);
    s->Setoutput_V3stream(out);
    audio.push_back(s);
  }
  TQueuedAudio result;
  result.tracks.resize(audio.size());
  TRipAudioBufferListDispatcher dispatcher;
  file.open_decoders();
  TAvPacketPtr pkt;
  TAV_Input_Stream* s = nullptr;
  while (file.read_frame(pkt, s)) {
    if (s->st_stream_type() != AVMEDIA_TYPE_AUDIO || !s->decoder()) continue;
    if (!dispatcher.Dispatch(pkt.get(), s)) result.pushed_all = false;
    if (TRipAudioBufferList* list = dispatcher.FindByOutputStreamIndex(s->output_V3stream()->Index()))
      if (request > 0) TakeAll(*list, request, result.tracks[static_cast<size_t>(s->output_V3stream()->Index())]);
  }
  for (TAV_Input_Stream* stream : audio)
    if (stream->decoder()) dispatcher.Dispatch(nullptr, stream);
  dispatcher.Flush();
  for (size_t k = 0; k < audio.size(); ++k)
    if (TRipAudioBufferList* list = dispatcher.FindByOutputStreamIndex(static_cast<int32_t>(k)))
      TakeAll(*list, request, result.tracks[k]);
  for (TAV_Input_Stream* stream : audio) stream->Setoutput_V3stream(nullptr);
  return result;
}

}  // namespace fenwix::test
