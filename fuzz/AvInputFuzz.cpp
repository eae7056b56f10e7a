#include "fuzz/AvInputFuzz.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QString>

#include "foundation/streams/FileCluster.h"
#include "media/ff/AvLibraries.h"
#include "media/input/AvInputFile.h"
#include "media/registry/AvRegistry.h"

namespace {

// Packets and frames beyond these tell the fuzzer nothing more and slow it down.
constexpr int kMaxPackets = 4000;

// The bytes as a file that has no name on disk; closed when done.
class TMemoryFile {
 public:
  TMemoryFile(const std::uint8_t* data, std::size_t size) : FFd(memfd_create("fuzz-media", MFD_CLOEXEC)) {
    for (std::size_t done = 0; FFd >= 0 && done < size;) {
      const ssize_t n = write(FFd, data + done, size - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  ~TMemoryFile() {
    if (FFd >= 0) close(FFd);
  }
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;
  QString Path() const { return QStringLiteral("/proc/self/fd/%1").arg(FFd); }
  bool Ok() const { return FFd >= 0; }

 private:
  int FFd;
};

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
