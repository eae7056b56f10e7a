#include "fuzz/AudioQueueFuzz.h"

#include <QStringList>
#include <array>
#include <vector>

#include "foundation/streams/FileCluster.h"
#include "fuzz/MemoryFile.h"
#include "mediaio/input/AvInputFile.h"
#include "media/model/OutputStreamDescriptor.h"
#include "mediaio/queues/RipAudioBufferListDispatcher.h"
#include "media/registry/AvRegistry.h"

namespace {

constexpr int kMaxPackets = 4000;

QStringList OptionsOf(std::uint8_t a, std::uint8_t b) {
  static constexpr std::array<const char*, 4> rates = {nullptr, "44100", "48000", "22050"};
  static constexpr std::array<const char*, 4> channels = {nullptr, "1", "2", "6"};
  static constexpr std::array<const char*, 8> codecs = {nullptr, "mp2", "mp3",       "aac",
                                                        "ac3",   "dts", "pcm_s16le", "flac"};
  static constexpr std::array<const char*, 8> formats = {"s16", "u8", "s32", "flt", "dbl", "fltp", "s64", "none"};
  QStringList options;
  if (const char* v = rates[a & 3]) options << QStringLiteral("ar=") + v;
  if (const char* v = channels[(a >> 2) & 3]) options << QStringLiteral("ac=") + v;
  if (const char* v = codecs[(a >> 4) & 7]) options << QStringLiteral("codec=") + v;
  options << QStringLiteral("sample_fmt=") + formats[b & 7];
  return options;
}

void Drain(TRipAudioBufferList& list, int32_t request) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(request));
  while (list.GetDecoded(buffer.data(), request) == request) {
  }
}

}  // namespace

int FuzzAudioQueues(const std::uint8_t* data, std::size_t size) {
  static const bool ready = ApplyAvRegistrations(true, false);
  if (!ready || size < 2) return 0;
  const QStringList options = OptionsOf(data[0], data[1]);
  const int32_t request = 1 + (data[1] >> 3) * 293;
  const TMemoryFile file(data + 2, size - 2);
  if (!file.Ok()) return 0;
  TFileCluster cluster;
  cluster.AddFileAtom(file.Path());
  TAv_input_file input;
  input.SetFile_Cluster(cluster);
  if (!input.open()) return 0;
  input.open_decoders();

  TCollectionOf<TBase_OutputStream> outputs(nullptr,
                                            [](TCollection& c) { return std::make_unique<TBase_OutputStream>(&c); });
  std::vector<TAV_Input_Stream*> audio;
  for (int i = 0; i < input.streams().Count(); ++i) {
    TAV_Input_Stream* s = input.av_stream(i);
    if (s->st_stream_type() != AVMEDIA_TYPE_AUDIO || !s->decoder()) continue;
    TBase_OutputStream* out = outputs.Add();
    out->Setoptions(options);
    s->Setoutput_V3stream(out);
    audio.push_back(s);
  }
  TRipAudioBufferListDispatcher dispatcher;
  dispatcher.SetMinSize(2);
  TAvPacketPtr pkt;
  TAV_Input_Stream* stream = nullptr;
  for (int n = 0; n < kMaxPackets && input.read_frame(pkt, stream); ++n) {
    if (!stream->output_V3stream()) continue;
    dispatcher.Dispatch(pkt.get(), stream);
    if (!dispatcher.Starving())
      for (int k = 0; k < dispatcher.Count(); ++k) Drain(*dispatcher.AudioBuffer(k), request);
  }
  for (TAV_Input_Stream* s : audio) dispatcher.Dispatch(nullptr, s);
  dispatcher.Flush();
  for (int k = 0; k < dispatcher.Count(); ++k) {
    TRipAudioBufferList& list = *dispatcher.AudioBuffer(k);
    Drain(list, request);
    if (list.RemainingBufferSize() > 0) Drain(list, list.RemainingBufferSize());
  }
  for (TAV_Input_Stream* s : audio) s->Setoutput_V3stream(nullptr);
  return 0;
}
