#pragma once
// The media probe the programs give their project: whether a file opens with audio,
// its playing time and its number of audio streams.

#include <QString>
#include <cstdint>

// True when the file opened and holds audio; Duration in microseconds.
bool ProbeAudioFile(const QString& Path, std::int64_t& Duration, int& AudioStreams);
