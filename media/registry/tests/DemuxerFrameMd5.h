#pragma once
// Frames of an own demuxer's packets decoded by FFmpeg's decoders, and ffmpeg's
// framemd5 of the same file, as lists of MD5s per stream to compare.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "media/registry/Demuxer.h"

namespace fenwix::test {

using TFrameMd5s = std::map<int, std::vector<std::string>>;

// The frame as ffmpeg's rawvideo or packed PCM encoder lays it out, as framemd5 hashes it.
std::string FrameMd5(const AVFrame& frame, AVMediaType type);

// The file read by the demuxer; formats gets each stream's decoded sample format.
TFrameMd5s DemuxedFrameMd5s(IDemuxer& demuxer, const std::filesystem::path& file,
                            std::map<int, AVSampleFormat>& formats);
// ffmpeg -i file -map 0 -c:v rawvideo -c:a audio_codec -f framemd5 (format forces the demuxer).
TFrameMd5s FfmpegFrameMd5s(const std::filesystem::path& file, const char* audio_codec, const char* format = nullptr);

}  // namespace fenwix::test
