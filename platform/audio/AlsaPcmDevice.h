#pragma once
// Sound through an ALSA PCM ("default" routes to the desktop's sound server). Without
// libasound no PCM opens.

#include <QByteArray>
#include <atomic>

#include "platform/audio/BlockQueueDevice.h"

struct _snd_pcm;  // NOLINT(bugprone-reserved-identifier): the library's own name
struct TAlsaEntries;

class TAlsaPcmDevice : public TBlockQueueDevice {
 public:
  explicit TAlsaPcmDevice(QByteArray pcmName) : FName(std::move(pcmName)) {}
  ~TAlsaPcmDevice() override { Close(); }

 protected:
  bool OpenBackend(const TPcmFormat& format) override;
  void PlayBlock(const uint8_t* data, size_t bytes) override;
  void DropBackend() override;
  void CloseBackend() override;
  int64_t BackendDelayFrames() override;

 private:
  QByteArray FName;
  const TAlsaEntries* FAlsa = nullptr;  // set with FPcm
  _snd_pcm* FPcm = nullptr;
};
