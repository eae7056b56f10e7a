#include "fuzz/AvInputFuzz.h"

#include "foundation/streams/FileCluster.h"
#include "fuzz/MemoryFile.h"
#include "media/ff/AvLibraries.h"
#include "mediaio/input/AvInputFile.h"
#include "media/registry/AvRegistry.h"

namespace {

// Packets and frames beyond these tell the fuzzer nothing more and slow it down.
constexpr int kMaxPackets = 4000;

}  // namespace

int FuzzAvInputFile(const std::uint8_t* data, std::size_t size) {
  static const bool ready = ApplyAvRegistrations(true, false);
  if (!ready) return 0;
  const TMemoryFile file(data, size);
  if (!file.Ok()) return 0;
  TFileCluster cluster;
  cluster.AddFileAtom(file.Path());
  TAv_input_file input;
  input.SetFile_Cluster(cluster);
  if (!input.open()) return 0;
  input.open_decoders();
  TAvPacketPtr pkt;
  TAV_Input_Stream* stream = nullptr;
  std::vector<TAvDecodedAudio> audio;
  for (int n = 0; n < kMaxPackets && input.read_frame(pkt, stream); ++n) {
    if (stream->Unsupported() || !stream->decoder()) continue;
    if (stream->st_stream_type() == AVMEDIA_TYPE_AUDIO)
      stream->decode_audio(pkt.get(), AV_SAMPLE_FMT_S16, audio);
    else
      stream->decode(pkt.get(), [](const AVFrame&) {});
    audio.clear();
  }
  for (int i = 0; i < input.streams().Count(); ++i)
    if (TAV_Input_Stream* s = input.av_stream(i); s->decoder()) s->decode(nullptr, [](const AVFrame&) {});
  return 0;
}
