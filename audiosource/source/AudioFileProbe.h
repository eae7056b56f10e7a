#pragma once
// The media probes the programs give their project: whether a file opens with audio,
// its playing time and its number of audio streams.

#include <QString>
#include <cstdint>

// True when the file opened and holds audio; Duration in microseconds. Loads the file as
// an audio source item does, its decoder and conversion chain included.
bool ProbeAudioFile(const QString& Path, std::int64_t& Duration, int& AudioStreams);

// The same answer from the container's header alone: no decoder is opened and no packet
// read, so a file with video costs no more than one without. The audio stream an item
// would read first must have a decoder.
bool ProbeAudioDuration(const QString& Path, std::int64_t& Duration, int& AudioStreams);
