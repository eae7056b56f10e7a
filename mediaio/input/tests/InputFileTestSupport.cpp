/*
 * Registers the media components, wraps a path as an unopened input file and decodes the audio of
 * an opened one to bytes that tests can compare. A test calls MediaReady first, then InputFileFor,
 * opens the file itself and may then pass it to DecodeAllAudio, which reads it through to the end.
 */
#include "mediaio/input/tests/InputFileTestSupport.h"

#include "foundation/streams/FileCluster.h"
#include "mediaio/components/MediaComponents.h"
#include "media/ff/AvLibraries.h"

namespace fenwix::test {

// The components the programs register, own ones first: what the tests read is what
// the programs read.
bool MediaReady() {
  // A function-local static runs the registration once; later calls return the first result, a
  // failure included.
  static const bool ready = ApplyMediaComponents(false);
  return ready;
}

std::unique_ptr<TAv_input_file> InputFileFor(const std::filesystem::path& file) {
  TFileCluster cluster;
  cluster.AddFileAtom(QString::fromStdString(file.string()));
  auto input = std::make_unique<TAv_input_file>();
  input->SetFile_Cluster(cluster);
  return input;
}

std::vector<std::vector<uint8_t>> DecodeAllAudio(TAv_input_file& file, int* packets) {
  // Maps a stream index to its place among the audio streams, -1 for the others. Video at 0 and
  // audio at 1 and 2 give {-1, 0, 1}.
  std::vector<int> slot(static_cast<size_t>(file.streams().Count()), -1);
  int audio = 0;
  for (int i = 0; i < file.streams().Count(); ++i)
    if (file.av_stream(i)->st_stream_type() == AVMEDIA_TYPE_AUDIO) slot[static_cast<size_t>(i)] = audio++;
  std::vector<std::vector<uint8_t>> pcm(static_cast<size_t>(audio));
  std::vector<TAvDecodedAudio> chunks;
  auto keep = [&](int index) {
    for (const TAvDecodedAudio& c : chunks)
      pcm[static_cast<size_t>(index)].insert(pcm[static_cast<size_t>(index)].end(), c.data.begin(), c.data.end());
    // Emptied after copying, so no chunk is appended twice.
    chunks.clear();
  };
  file.open_decoders();
  TAvPacketPtr pkt;
  TAV_Input_Stream* s = nullptr;
  int count = 0;
  while (file.read_frame(pkt, s)) {
    // Counts packets of every kind, also those skipped below.
    ++count;
    const int index = slot[static_cast<size_t>(s->Index())];
    // An audio stream without a decoder keeps its place in the result, with an empty buffer.
    if (index < 0 || !s->decoder()) continue;
    s->decode_audio(pkt.get(), AV_SAMPLE_FMT_S16, chunks);
    keep(index);
  }
  for (int i = 0; i < file.streams().Count(); ++i) {
    TAV_Input_Stream* stream = file.av_stream(i);
    if (slot[static_cast<size_t>(i)] < 0 || !stream->decoder()) continue;
    // A null packet drains the samples the decoder still holds; without it the end of the audio
    // could be missing.
    stream->decode_audio(nullptr, AV_SAMPLE_FMT_S16, chunks);
    keep(slot[static_cast<size_t>(i)]);
  }
  if (packets) *packets = count;
  return pcm;
}

}  // namespace fenwix::test
