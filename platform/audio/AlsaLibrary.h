#pragma once
// The entries of libasound that the ALSA device calls, bound when sound is first
// played, so that a run that plays none does not load the library.

#include <alsa/asoundlib.h>

#include <string>

// One entry a line.
// clang-format off
#define FENWIX_ALSA_ENTRIES(X) \
  X(snd_pcm_open)              \
  X(snd_pcm_set_params)        \
  X(snd_pcm_set_chmap)         \
  X(snd_pcm_wait)              \
  X(snd_pcm_avail_update)      \
  X(snd_pcm_recover)           \
  X(snd_pcm_writei)            \
  X(snd_pcm_drop)              \
  X(snd_pcm_prepare)           \
  X(snd_pcm_drain)             \
  X(snd_pcm_close)             \
  X(snd_pcm_delay)
// clang-format on

struct TAlsaEntries {
// NOLINTNEXTLINE(bugprone-macro-parentheses): a name, not an expression
#define FENWIX_ALSA_ENTRY(name) decltype(&::name) name = nullptr;
  FENWIX_ALSA_ENTRIES(FENWIX_ALSA_ENTRY)
#undef FENWIX_ALSA_ENTRY
};

// The bound entries, loaded at the first call; null when libasound cannot be loaded or
// lacks one of them, and then every later call answers the same.
const TAlsaEntries* AlsaLibrary();

// "libasound.so.2: cannot open shared object file: ..." once a load has failed; empty
// while none has been tried or after one that succeeded.
std::string AlsaLoadError();
