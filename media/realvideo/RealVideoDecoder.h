#pragma once
// The "RV20", "RV30" and "RV40" decoders on the RealNetworks video codec libraries,
// reached through the virtual-module loader. A packet is the slice count - 1, a table
// of 8 bytes per slice and the slice data, as the RealMedia reader assembles it; each
// gives at most one YUV 4:2:0 picture. Registered after FFmpeg's own decoders.

#include <QString>
#include <deque>
#include <vector>

#include "media/realvideo/RealVideoApi.h"
#include "media/registry/Decoder.h"

namespace fenwix::platform {
class TVirtualModule;
}

class TRealVideoDecoder : public IDecoder {
 public:
  ~TRealVideoDecoder() override { close(); }
  int open(const AVCodecParameters& par, const DecoderOptions& options) override;
  // The whole packet is always consumed; a packet that gives no picture is dropped.
  int send(const AVPacket* packet) override;
  int receive(AVFrame* frame) override;
  void flush() override;
  void close() override;
  const DecodedParams& params() const override { return FParams; }

 private:
  int Fail(const QString& line);
  bool LoadLibrary(const char* file);

  fenwix::platform::TVirtualModule* FModule = nullptr;
  TRV20toYUV420CustomMessage FCustomMessage = nullptr;
  TRV20toYUV420Free FFree = nullptr;
  TRV20toYUV420HiveMessage FHiveMessage = nullptr;
  TRV20toYUV420Init FInit = nullptr;
  TRV20toYUV420Transform FTransform = nullptr;
  TRvHandle FHandle = nullptr;
  TRvInitRecord FRecord;
  int FWidth = 0, FHeight = 0;
  bool FSizeFromAspect = false;  // the reader carried the display size as the aspect ratio
  AVRational FSar{0, 1};
  size_t FPictureSize = 0;
  std::vector<uint8_t> FOutput;
  struct TPicture {
    std::vector<uint8_t> planes;
    int width, height;
    int64_t pts, dts, pos;
  };
  std::deque<TPicture> FPending;
  bool FDraining = false;
  DecodedParams FParams;
};

// Lists the three decoders after FFmpeg's, and the modules they load; calling it again
// changes nothing.
void RegisterRealVideoDecoders();
