/*
 * Plays PCM or S/PDIF bursts by copying them into a ring of blocks and submitting each filled one
 * to the device. When a block ends, the device calls OnBlockDone, which marks it done and releases
 * the semaphore; the writing side later makes the block free again in UnprepareDone. FInFlight is
 * shared by both sides under FInFlightLock. An open must come before any write, and SendLast
 * before rawclose if a partly filled block is to be heard.
 */
#include "audio/output/MCI_Out.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "foundation/log/Log.h"

namespace {

// Without libasound the sound goes to the null device; the log says so once.
void LogMissingSoundLibrary() {
  const std::string why = PcmLibraryError();
  if (why.empty()) return;
  static std::once_flag once;
  std::call_once(once, [&why] {
    AddToLog(LK_WARNING, QStringLiteral("libasound failed to load - %1").arg(QString::fromStdString(why)));
  });
}

}  // namespace

TMCI_Out::TMCI_Out(TPcmDeviceOpener opener) : FOpener(std::move(opener)) {}

TMCI_Out::~TMCI_Out() { rawclose(); }

bool TMCI_Out::OpenDevice(const TPcmFormat& format) {
  // The semaphore has to exist before the device is opened, since the callback handed over here
  // releases it. The caller has already set nblk and built the ring.
  Sh = std::make_unique<std::counting_semaphore<>>(nblk);
  FDevice = FOpener(format, [this] { OnBlockDone(); });
  LogMissingSoundLibrary();
  if (!FDevice) {
    Release();
    return false;
  }
  curbuf = 0;
  curbuflen = 0;
  FInterrupted = false;
  PlayedBytes = 0;
  ReceivedBytes = 0;
  return true;
}

bool TMCI_Out::open(int samplerate, int nchannels, int bitspersample, int blocklength, int blocknb,
                    uint32_t channel_mask, bool is_float) {
  rawclose();
  if (samplerate <= 0 || nchannels <= 0 || bitspersample < 8 || blocklength <= 0 || blocknb <= 0) return false;
  // Bytes per block: 1024 frames of 16-bit stereo give 1024 * 2 * 2 = 4096.
  blklen = blocklength * nchannels * (bitspersample / 8);
  nblk = blocknb;
  fchannel_count = nchannels;
  Fsample_rate = samplerate;
  hdr_table = std::make_unique<THeader[]>(static_cast<size_t>(nblk));
  playbuf.assign(static_cast<size_t>(blklen) * static_cast<size_t>(nblk), 0);
  FFormat = MakeWaveFormat(samplerate, nchannels, bitspersample, channel_mask, is_float);
  OneSampleSize = FFormat.nBlockAlign;
  TPcmFormat pcm{samplerate, nchannels, bitspersample, is_float, FFormat.dwChannelMask, false};
  // Without the format extension there is no channel mask to pass on, so mono gets front centre
  // and everything else front left and right.
  if (FFormat.cbSize == 0) pcm.ChannelMask = nchannels == 1 ? 0x4 : 0x3;
  return OpenDevice(pcm);
}

bool TMCI_Out::openAC3ToSpdif() {
  rawclose();
  blklen = TSpdifFramer::kBlockBytes;
  nblk = 8;
  hdr_table = std::make_unique<THeader[]>(static_cast<size_t>(nblk));
  playbuf.assign(static_cast<size_t>(blklen) * static_cast<size_t>(nblk), 0);
  FSpdif = std::make_unique<TSpdifFramer>([this](const uint8_t* block) { SendSpdifBlock(block); });
  FFormat = TWaveFormat{WAVE_FORMAT_DOLBY_AC3_SPDIF, 2, 48000, 192000, 4, 16, 0, 0, 0, false};
  OneSampleSize = 1;
  Fsample_rate = 48000;
  fchannel_count = 2;
  return OpenDevice({48000, 2, 16, false, 0x3, true});
}

void TMCI_Out::OnBlockDone() {
  {
    std::lock_guard lock(FInFlightLock);
    // Returning before the release keeps the semaphore from counting more free blocks than the
    // ring has.
    if (FInFlight.empty()) return;
    hdr_table[static_cast<size_t>(FInFlight.front())].done = true;
    FInFlight.pop_front();
  }
  FInFlightDone.notify_all();
  Sh->release();
}

// The callback only sets done. Clearing prepared and adding to PlayedBytes is left to this method,
// which runs on the caller's thread.
void TMCI_Out::UnprepareDone() {
  for (int i = 0; i < nblk; ++i) {
    THeader& h = hdr_table[static_cast<size_t>(i)];
    if (h.prepared && h.done) {
      h.prepared = false;
      h.done = false;
      PlayedBytes += h.length;
    }
  }
}

int TMCI_Out::TakeFreeBlock() {
  // A block counts as taken from here on, though it is not marked prepared until Send. That works
  // because only one block is being filled at a time.
  Sh->acquire();
  UnprepareDone();
  for (int i = 0; i < nblk; ++i)
    if (!hdr_table[static_cast<size_t>(i)].prepared) return i;
  return 0;  // unreachable: the semaphore counts the unprepared blocks
}

void TMCI_Out::Send(int block, int32_t length) {
  // The header is complete before the block is queued and submitted. The device may finish it at
  // once, and clearing done after that would lose the block for good.
  THeader& h = hdr_table[static_cast<size_t>(block)];
  h.length = length;
  h.done = false;
  h.prepared = true;
  {
    std::lock_guard lock(FInFlightLock);
    FInFlight.push_back(block);
  }
  FDevice->Submit(playbuf.data() + static_cast<size_t>(block) * static_cast<size_t>(blklen),
                  static_cast<size_t>(length));
}

void TMCI_Out::Interrupt() {
  // The flag goes up before the reset, so a writer woken in TakeFreeBlock already sees it.
  FInterrupted = true;
  if (FDevice) FDevice->Reset();
}

int TMCI_Out::rawwrite(const uint8_t* buf, int len) {
  if (!FDevice || FSpdif) return 0;
  while (len > 0 && !FInterrupted) {
    if (curbuflen == 0) {
      curbuf = TakeFreeBlock();
      if (FInterrupted) {
        // The block was taken but stays unused, so its count is given back.
        Sh->release();
        break;
      }
    }
    // A write may span blocks: with 4096-byte blocks, 6000 bytes send one and leave 1904 in the
    // next.
    const int n = std::min(len, blklen - curbuflen);
    std::memcpy(playbuf.data() + static_cast<size_t>(curbuf) * static_cast<size_t>(blklen) + curbuflen, buf,
                static_cast<size_t>(n));
    buf += n;
    len -= n;
    ReceivedBytes += n;
    curbuflen += n;
    if (curbuflen == blklen) {
      Send(curbuf, blklen);
      curbuflen = 0;
    }
  }
  return 0;
}

int TMCI_Out::writeAC3(const uint8_t* buf, int len) {
  if (FDevice && FSpdif) {
    ReceivedBytes += len;
    FSpdif->PushAC3Data(buf, len);
  }
  return 0;
}

int TMCI_Out::writeDTS(const uint8_t* buf, int len) {
  if (FDevice && FSpdif) {
    ReceivedBytes += len;
    FSpdif->PushDTSData(buf, len);
  }
  return 0;
}

// Called by the framer in the middle of a push, and it waits there while all blocks are in use.
// The copy is needed because the framer fills its own buffer again afterwards.
void TMCI_Out::SendSpdifBlock(const uint8_t* block) {
  const int i = TakeFreeBlock();
  std::memcpy(playbuf.data() + static_cast<size_t>(i) * static_cast<size_t>(blklen), block,
              static_cast<size_t>(blklen));
  Send(i, blklen);
}

void TMCI_Out::SendLast() {
  if (!FDevice || curbuflen <= 0) return;
  // Only the filled part is sent, and the next write starts a new block.
  Send(curbuf, curbuflen);
  curbuflen = 0;
}

void TMCI_Out::flush() {
  if (!FDevice) return;
  FDevice->Reset();
  // Collecting the finished blocks adds to PlayedBytes, so the counters are cleared after it.
  UnprepareDone();
  PlayedBytes = 0;
  ReceivedBytes = 0;
}

bool TMCI_Out::StillPlaying() {
  if (!FDevice) return false;
  UnprepareDone();
  for (int i = 0; i < nblk; ++i)
    if (hdr_table[static_cast<size_t>(i)].prepared) return true;
  return false;
}

// Also run by open and the destructor; on a closed output only Release has an effect.
void TMCI_Out::rawclose() {
  if (FDevice) {
    {
      // Every block sent plays to its end before the device closes.
      std::unique_lock lock(FInFlightLock);
      FInFlightDone.wait(lock, [this] { return FInFlight.empty(); });
    }
    UnprepareDone();
    FDevice->Close();
  }
  Release();
}

void TMCI_Out::Release() {
  // The device goes first, because its callback uses the header table and the semaphore.
  FDevice.reset();
  hdr_table.reset();
  playbuf.clear();
  playbuf.shrink_to_fit();
  Sh.reset();
  FSpdif.reset();
  FInFlight.clear();
  curbuflen = 0;
}

int64_t TMCI_Out::AvPlaybackPosition() {
  if (!FDevice || Fsample_rate <= 0) return -1;
  const int64_t frames = FDevice->PositionFrames();
  // Multiplying first keeps the fraction: 24000 frames at 48000 Hz are 500000 microseconds.
  return frames < 0 ? -1 : frames * 1000000 / Fsample_rate;
}

int64_t TMCI_Out::PlaybackOffsetInSamples() {
  if (!FDevice || OneSampleSize <= 0) return 0;
  const int64_t frames = FDevice->PositionFrames();
  // With 4-byte frames, 40000 bytes received and 4000 frames played leave 6000. Bytes waiting in a
  // partly filled block are included.
  return frames < 0 ? 0 : ReceivedBytes / OneSampleSize - frames;
}
