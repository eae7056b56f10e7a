#pragma once
// The registry of media components. FFmpeg 5 takes no outside demuxers, parsers or
// decoders, so the suite's own are listed here above FFmpeg's: own components marked
// first, then FFmpeg's in its own order, then the other own components. Media code
// looks components up only here.
//
// Owners register their records while the program initialises; the main block then
// calls ApplyAvRegistrations(true, ...) once, which loads FFmpeg and builds the lists.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "media/ff/AvEntries.h"
#include "media/registry/Decoder.h"
#include "media/registry/Demuxer.h"
#include "media/registry/Parser.h"

enum class EFFMPEG_REGISTER_TYPE : uint8_t { FFRT_INPUT_FORMAT, FFRT_PARSER, FFRT_CODEC, FFRT_OUTPUT_FORMAT };

// An own component; static data of its owner, listed by address.
struct TAvComponent {
  EFFMPEG_REGISTER_TYPE kind;
  const char* name;
  std::vector<AVCodecID> codec_ids;  // codecs and parsers
  bool decoder = true;               // codecs: decodes, else encodes
  // What makes a new instance of the component; a record without one is only listed.
  std::function<std::unique_ptr<IDecoder>()> make_decoder = nullptr;
  std::function<std::unique_ptr<IParser>()> make_parser = nullptr;
  std::function<std::unique_ptr<IDemuxer>()> make_demuxer = nullptr;
  // Input formats: how the format chooser scores a file (a probe as FFmpeg's, and the
  // extensions, comma separated), and FFmpeg's demuxer that reads the files whose
  // header the own one answers AVERROR_DEMUXER_NOT_FOUND (null: none).
  int (*probe)(const AVProbeData*) = nullptr;
  const char* extensions = nullptr;
  const char* library_demuxer = nullptr;
};

// One row of a list: an own component or one of FFmpeg's.
struct TAvRegistryEntry {
  const char* name = nullptr;
  const TAvComponent* own = nullptr;
  const AVInputFormat* demuxer = nullptr;
  const AVOutputFormat* muxer = nullptr;
  const AVCodec* codec = nullptr;
  const AVCodecParser* parser = nullptr;
};

// Lists the record unless it is listed already, then applies the list again when it
// was applied before.
void RegisterAvComponent(const TAvComponent& record, bool first);
bool IsAvComponentRegistered(const TAvComponent& record);

// Without force nothing happens until a forced call applied the list. Loads FFmpeg
// (LoadAvLibraries) and rebuilds the lists; false, with the lists and the applied state
// left as they were, when FFmpeg does not load.
bool ApplyAvRegistrations(bool force, bool with_scaler);
bool AvRegistrationsApplied();
// Changes whenever the lists are built again or forgotten, so that what is derived
// from them can be kept until then.
uint64_t AvRegistrationsRevision();

std::vector<TAvRegistryEntry> InputFormats();
std::vector<TAvRegistryEntry> OutputFormats();
std::vector<TAvRegistryEntry> Decoders();
std::vector<TAvRegistryEntry> Encoders();
std::vector<TAvRegistryEntry> Parsers();
// The decoders (or parsers) for a codec, in the order they are to be tried.
std::vector<TAvRegistryEntry> DecodersFor(AVCodecID id);
std::vector<TAvRegistryEntry> ParsersFor(AVCodecID id);

// Forgets every record and the applied state (for tests and program end).
void ClearAvRegistrations();
