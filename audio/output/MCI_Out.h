#pragma once
// The sound output of previews: interleaved PCM queued through a ring of fixed-size
// blocks, a semaphore counting the free ones, and the playback position. A second mode
// frames AC-3, E-AC-3 and DTS into IEC 61937 bursts for an S/PDIF output.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <vector>

#include "audio/output/SpdifFramer.h"
#include "audio/output/WaveFormat.h"
#include "platform/audio/PcmDevice.h"

using TPcmDeviceOpener = std::function<std::unique_ptr<IPcmDevice>(const TPcmFormat&, std::function<void()>)>;

class TMCI_Out {
 public:
  explicit TMCI_Out(TPcmDeviceOpener opener = OpenPcmDevice);
  ~TMCI_Out();
  TMCI_Out(const TMCI_Out&) = delete;
  TMCI_Out& operator=(const TMCI_Out&) = delete;

  // blocklength counts sample frames per block.
  bool open(int samplerate, int nchannels, int bitspersample, int blocklength, int blocknb, uint32_t channel_mask,
            bool is_float);
  bool openAC3ToSpdif();
  // Queue bytes; always 0. Writes to a closed output do nothing.
  int rawwrite(const uint8_t* buf, int len);
  int writeAC3(const uint8_t* buf, int len);
  int writeDTS(const uint8_t* buf, int len);
  // Sends the partly filled block.
  void SendLast();
  // Stops at once and forgets the queued sound.
  void flush();
  bool StillPlaying();
  // From another thread: drops the queued sound and lets a writer waiting for a free
  // block return at once; later writes do nothing until the next open.
  void Interrupt();
  // Waits until every sent block has played, then releases the device.
  void rawclose();
  // Microseconds played; -1 on a device error.
  int64_t AvPlaybackPosition();
  // Sample frames accepted but not yet played; 0 on a device error.
  int64_t PlaybackOffsetInSamples();
  int rawioctl(int, void*, int) { return 0; }

  int sample_rate() const { return Fsample_rate; }
  int channel_count() const { return fchannel_count; }
  const TWaveFormat& Format() const { return FFormat; }
  bool Opened() const { return FDevice != nullptr; }

 private:
  struct THeader {
    bool prepared = false;
    std::atomic<bool> done{false};
    int32_t length = 0;
  };

  bool OpenDevice(const TPcmFormat& format);
  void OnBlockDone();
  // Waits for a free block, unprepares the finished ones and answers the first free.
  int TakeFreeBlock();
  void UnprepareDone();
  void Send(int block, int32_t length);
  void SendSpdifBlock(const uint8_t* block);
  void Release();

  TPcmDeviceOpener FOpener;
  std::unique_ptr<IPcmDevice> FDevice;
  int32_t blklen = 0;
  int32_t nblk = 0;
  std::unique_ptr<THeader[]> hdr_table;
  std::vector<uint8_t> playbuf;
  int32_t curbuf = 0;
  int32_t curbuflen = 0;
  std::unique_ptr<std::counting_semaphore<>> Sh;
  int32_t Fsample_rate = 0;
  int32_t OneSampleSize = 1;
  int64_t PlayedBytes = 0;
  int64_t ReceivedBytes = 0;
  int32_t fchannel_count = 0;
  TWaveFormat FFormat;
  std::unique_ptr<TSpdifFramer> FSpdif;
  std::atomic<bool> FInterrupted{false};

  // Blocks sent to the device, oldest first: the device reports them done in that order.
  std::mutex FInFlightLock;
  std::condition_variable FInFlightDone;
  std::deque<int> FInFlight;
};
