/*
 * Picks the output device: ALSA first, unless the environment asks for the null device, then the
 * null device if ALSA fails to open.
 */
#include "platform/audio/PcmDevice.h"

#include <QByteArray>
#include <QtGlobal>

#include "platform/audio/AlsaLibrary.h"
#include "platform/audio/AlsaPcmDevice.h"
#include "platform/audio/NullPcmDevice.h"

std::unique_ptr<IPcmDevice> OpenPcmDevice(const TPcmFormat& format, std::function<void()> OnBlockDone) {
  if (qgetenv("FENWIX_AUDIO_DEVICE") != "null") {
    QByteArray name = qgetenv("FENWIX_ALSA_PCM");
    if (name.isEmpty()) name = "default";
    auto alsa = std::make_unique<TAlsaPcmDevice>(name);
    // Passes a copy of the callback, since the null device needs it if this fails.
    if (alsa->Open(format, OnBlockDone)) return alsa;
  }
  auto null = std::make_unique<TNullPcmDevice>();
  if (null->Open(format, std::move(OnBlockDone))) return null;
  return nullptr;
}

std::string PcmLibraryError() { return AlsaLoadError(); }
