/*
 * Plays the blocks of TBlockQueueDevice through an ALSA PCM, with libasound reached through the
 * table from AlsaLibrary. OpenBackend sets the PCM up before the device thread starts, PlayBlock
 * feeds it on that thread in small pieces, and the drop and close hooks run on the thread that
 * calls Reset or Close. FPcm is null whenever no PCM is open, and the hooks other than PlayBlock
 * test it.
 */
#include "platform/audio/AlsaPcmDevice.h"

#include <array>

#include "platform/audio/AlsaLibrary.h"

namespace {
// WAVEFORMATEXTENSIBLE speaker bits in mask order, with their ALSA positions.
constexpr std::array<std::pair<uint32_t, unsigned>, 11> kSpeakers = {{
    {0x1, SND_CHMAP_FL},
    {0x2, SND_CHMAP_FR},
    {0x4, SND_CHMAP_FC},
    {0x8, SND_CHMAP_LFE},
    {0x10, SND_CHMAP_RL},
    {0x20, SND_CHMAP_RR},
    {0x40, SND_CHMAP_FLC},
    {0x80, SND_CHMAP_FRC},
    {0x100, SND_CHMAP_RC},
    {0x200, SND_CHMAP_SL},
    {0x400, SND_CHMAP_SR},
}};

snd_pcm_format_t AlsaFormat(const TPcmFormat& f) {
  if (f.IsFloat) return f.BitsPerSample == 64 ? SND_PCM_FORMAT_FLOAT64_LE : SND_PCM_FORMAT_FLOAT_LE;
  switch (f.BitsPerSample) {
    case 8: return SND_PCM_FORMAT_U8;
    case 16: return SND_PCM_FORMAT_S16_LE;
    // Packed in three bytes, matching FrameBytes: 6 for a stereo frame.
    case 24: return SND_PCM_FORMAT_S24_3LE;
    case 32: return SND_PCM_FORMAT_S32_LE;
    default: return SND_PCM_FORMAT_UNKNOWN;
  }
}

// The speakers of the mask in the device's channel order; left alone when the mask
// does not name one speaker per channel or the device has no map.
void SetChannelMap(const TAlsaEntries& alsa, snd_pcm_t* pcm, const TPcmFormat& f) {
  // Mask 0x3F with six channels passes and maps to FL, FR, FC, LFE, RL, RR; with two channels it
  // is ignored.
  if (f.ChannelMask == 0 || __builtin_popcount(f.ChannelMask) != f.Channels) return;
  // The struct ends in an open array of positions, so room for one per channel is added.
  snd_pcm_chmap_t* map = static_cast<snd_pcm_chmap_t*>(
      std::malloc(sizeof(snd_pcm_chmap_t) + sizeof(unsigned) * static_cast<size_t>(f.Channels)));
  if (!map) return;
  map->channels = static_cast<unsigned>(f.Channels);
  unsigned n = 0;
  for (const auto& [bit, pos] : kSpeakers)
    if ((f.ChannelMask & bit) && n < map->channels) map->pos[n++] = pos;
  // A speaker bit above 0x400 counts in the mask but has no entry in kSpeakers, so the map stays
  // short and is not sent.
  if (n == map->channels) alsa.snd_pcm_set_chmap(pcm, map);
  std::free(map);
}
}  // namespace

bool TAlsaPcmDevice::OpenBackend(const TPcmFormat& format) {
  const snd_pcm_format_t fmt = AlsaFormat(format);
  if (fmt == SND_PCM_FORMAT_UNKNOWN) return false;
  const TAlsaEntries* alsa = AlsaLibrary();
  if (!alsa) return false;
  snd_pcm_t* pcm = nullptr;
  if (alsa->snd_pcm_open(&pcm, FName.constData(), SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
  // Half a second of buffer: as much as the output's own ring holds at preview sizes.
  if (alsa->snd_pcm_set_params(pcm, fmt, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(format.Channels),
                               static_cast<unsigned>(format.SampleRate), 1, 500000) < 0) {
    alsa->snd_pcm_close(pcm);
    return false;
  }
  SetChannelMap(*alsa, pcm, format);
  FAlsa = alsa;
  FPcm = pcm;
  return true;
}

void TAlsaPcmDevice::PlayBlock(const uint8_t* data, size_t bytes) {
  const int frameBytes = Format().FrameBytes();
  snd_pcm_uframes_t left = bytes / static_cast<size_t>(frameBytes);
  while (left > 0 && !Interrupted()) {
    // Short waits, so that a reset or close is seen within a few milliseconds.
    const int ready = FAlsa->snd_pcm_wait(FPcm, 10);
    // Timed out with no room yet; go round to test Interrupted again.
    if (ready == 0) continue;
    const snd_pcm_sframes_t avail = FAlsa->snd_pcm_avail_update(FPcm);
    if (ready < 0 || avail < 0) {
      // Recovers from an underrun or a suspend. data and left move only after a write, so the same
      // frames are tried again.
      if (FAlsa->snd_pcm_recover(FPcm, ready < 0 ? ready : static_cast<int>(avail), 1) < 0) return;
      continue;
    }
    // Never more than fits now, so that the write does not block past an interruption.
    const snd_pcm_uframes_t n = std::min<snd_pcm_uframes_t>(left, static_cast<snd_pcm_uframes_t>(avail));
    if (n == 0) continue;
    const snd_pcm_sframes_t written = FAlsa->snd_pcm_writei(FPcm, data, n);
    if (written < 0) {
      if (FAlsa->snd_pcm_recover(FPcm, static_cast<int>(written), 1) < 0) return;
      continue;
    }
    // With 4-byte frames and 1000 left, a write of 480 moves data by 1920 bytes and leaves 520.
    data += static_cast<size_t>(written) * static_cast<size_t>(frameBytes);
    left -= static_cast<snd_pcm_uframes_t>(written);
  }
}

void TAlsaPcmDevice::DropBackend() {
  if (!FPcm) return;
  FAlsa->snd_pcm_drop(FPcm);
  // A dropped PCM refuses writes until it is prepared again for the next block.
  FAlsa->snd_pcm_prepare(FPcm);
}

// Close calls this after joining the device thread, so no PlayBlock still uses FPcm.
void TAlsaPcmDevice::CloseBackend() {
  if (!FPcm) return;
  FAlsa->snd_pcm_drain(FPcm);
  FAlsa->snd_pcm_close(FPcm);
  FPcm = nullptr;
}

int64_t TAlsaPcmDevice::BackendDelayFrames() {
  snd_pcm_sframes_t delay = 0;
  if (!FPcm || FAlsa->snd_pcm_delay(FPcm, &delay) < 0) return 0;
  return delay;
}
