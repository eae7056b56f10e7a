#pragma once
// The text a stream is shown with: "Audio: mp3, 44100 Hz, 2 channels, fltp, 128 kb/s",
// "Video: h264 (100), yuv420p, 1280x720", "Subtitle: ass". Made from the stream's
// parameters, since FFmpeg's avcodec_string wants a codec context of its own.

#include <QString>

#include "media/ff/AvEntries.h"

QString DescribeAvStream(const AVCodecParameters& par);
