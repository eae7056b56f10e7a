#pragma once
// AVI files made once per test program by the ffmpeg program (a second of 64x48 video
// at 25 fps and a tone), and files derived from them by cutting or breaking the index.

#include <filesystem>
#include <string>
#include <vector>

namespace avitest {

// "asp_mp3", "mjpeg_pcm", "h264_ac3", then the derived "no_index" (asp_mp3 without
// idx1), "bad_entry" (one idx1 entry pointing outside movi), "bad_entries" (two in a
// row), "cut" (asp_mp3 cut inside movi) and "odml" (a hand-made OpenDML file: standard
// indexes in the first RIFF and in an AVIX extension).
std::filesystem::path AviFixture(const std::string& name);

// The data positions of the zero-length chunks with this id in an ffmpeg file's idx1.
// ffmpeg writes them to fill a gap in an audio stream's times; FFmpeg's own demuxer
// gives them no time, ours counts each as one frame, as the muxer meant.
std::vector<int64_t> EmptyChunks(const std::filesystem::path& file, const std::string& id);

}  // namespace avitest
