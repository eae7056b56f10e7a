#include "audiosource/source/AudioFileProbe.h"

#include <QFileInfo>
#include <exception>

#include "audiosource/source/AudioSource.h"
#include "audiosource/source/AudioSourceItem.h"
#include "foundation/streams/FileCluster.h"
#include "mediaio/input/AvInputFile.h"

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

bool ProbeAudioDuration(const QString& Path, std::int64_t& Duration, int& AudioStreams) {
  try {
    // An empty file is no audio file, whatever format would take its name.
    if (QFileInfo(Path).size() <= 0) return false;
    TFileCluster cluster;
    cluster.AddFileAtom(Path);
    TAv_input_file input;
    input.SetFile_Cluster(cluster);
    if (!input.open_streams()) return false;
    int streams = 0;
    bool firstReadable = false;
    for (int i = 0; i < input.av_stream_count(); ++i) {
      const TAV_Input_Stream& s = *input.av_stream(i);
      if (s.st_stream_type() != AVMEDIA_TYPE_AUDIO) continue;
      if (streams++ == 0) firstReadable = !s.Unsupported();
    }
    if (!firstReadable) return false;
    Duration = TAudioSource::PlayingTimeOf(input);
    AudioStreams = streams;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
