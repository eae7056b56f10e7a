#pragma once
// Opening fixtures as input files, and reading their decoded audio, for the tests.

#include <QString>
#include <filesystem>
#include <memory>
#include <vector>

#include "mediaio/input/AvInputFile.h"

namespace fenwix::test {

// Loads FFmpeg and applies the registry once; false when FFmpeg is missing.
bool MediaReady();
// A file item over the one file, not yet opened.
std::unique_ptr<TAv_input_file> InputFileFor(const std::filesystem::path& file);
// Every packet of the file through read_frame; each audio stream's packets decoded to
// interleaved s16, then drained. One byte buffer per audio stream, in stream order.
std::vector<std::vector<uint8_t>> DecodeAllAudio(TAv_input_file& file, int* packets = nullptr);

}  // namespace fenwix::test
