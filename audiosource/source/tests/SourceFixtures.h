#pragma once
// Media files made by ffmpeg once per test program, and ffmpeg's own decode of them.

#include <QString>
#include <QStringList>
#include <vector>

namespace fenwix::test {

// Loads FFmpeg and the registry once; the folder of the files made so far.
QString SourceFixtureFolder();
// Makes the file (once) with ffmpeg's arguments between the input and the name.
QString SourceFixture(const QString& name, const QStringList& ffmpegArgs);
// ffmpeg's decode of the file as raw samples, with the output options given
// (for example "-ar", "44100", "-ac", "2", "-f", "s16le").
std::vector<uint8_t> FfmpegDecode(const QString& file, const QStringList& outputArgs);

}  // namespace fenwix::test
