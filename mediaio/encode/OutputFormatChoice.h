#pragma once
// Which muxer writes a file: chosen from the file's extension, as the encoder always did.

#include <QString>

#include "media/ff/AvEntries.h"

// "mp4" for mp4/mov, "avi", "matroska" for mkv, else "VUV_Muxer". The extension is
// taken without its dot, at most 3 characters, and compared case-sensitively.
QString OutputFormatNameForFile(const QString& file_name);
// FFmpeg's muxer of that name; "VUV_Muxer", the muxer that stores encoded MP3 packets
// as the file's content, is FFmpeg's "mp3". Null when FFmpeg has none.
const AVOutputFormat* FindAvOutputFormat(const QString& name);
