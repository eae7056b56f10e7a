#pragma once
// The sound output device under the waveOut-shaped output: it plays interleaved PCM
// blocks in the order submitted and reports each block's end through a callback, as
// waveOut's WOM_DONE does. Backends: ALSA, and a null device where no sound card exists.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct TPcmFormat {
  int SampleRate = 48000;
  int Channels = 2;
  int BitsPerSample = 16;
  bool IsFloat = false;
  // WAVEFORMATEXTENSIBLE speaker bits; 0 leaves the device's own order.
  uint32_t ChannelMask = 0;
  // The samples carry IEC 61937 bursts, not sound.
  bool NonAudio = false;

  int FrameBytes() const { return Channels * BitsPerSample / 8; }
};

class IPcmDevice {
 public:
  virtual ~IPcmDevice() = default;
  // OnBlockDone runs once per submitted block when it has played (or was dropped by
  // Reset), on a thread of the device.
  virtual bool Open(const TPcmFormat& format, std::function<void()> OnBlockDone) = 0;
  // Queues a block; the bytes are copied. Never blocks on the sound itself.
  virtual void Submit(const uint8_t* data, size_t bytes) = 0;
  // Drops the queued sound at once; its blocks report done.
  virtual void Reset() = 0;
  // Sample frames played since Open (or the last Reset); -1 on a device error.
  virtual int64_t PositionFrames() = 0;
  // Drops what is queued and releases the device.
  virtual void Close() = 0;
};

// The device the programs play through, opened: ALSA's PCM named by FENWIX_ALSA_PCM
// (else "default"); the null device when FENWIX_AUDIO_DEVICE is "null" or when no ALSA
// device takes the format (no sound card). Null only for a format no device takes.
std::unique_ptr<IPcmDevice> OpenPcmDevice(const TPcmFormat& format, std::function<void()> OnBlockDone);

// Why ALSA's library could not be loaded once a device needed it; empty otherwise.
std::string PcmLibraryError();
