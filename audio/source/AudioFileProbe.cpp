#include "audio/source/AudioFileProbe.h"

#include <exception>

#include "audio/source/AudioSourceItem.h"

bool ProbeAudioFile(const QString& Path, std::int64_t& Duration, int& AudioStreams) {
  try {
    TAudioSourceItem item;
    if (!item.Load(Path, false) || !item.ContainsAudio()) return false;
    Duration = item.Duration();
    AudioStreams = item.AudioTag.MaxStreamIndex + 1;
    return true;
  } catch (const std::exception&) {
    // A file the media layer cannot make sense of holds no audio we can use.
    return false;
  }
}
