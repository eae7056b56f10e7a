#pragma once
// Decoders and parsers taken from the applied registry in its order: own components
// marked first, then FFmpeg's, then the other own ones.

#include <memory>

#include "media/registry/Decoder.h"
#include "media/registry/Parser.h"

// The first decoder for the codec that opens with these parameters; null when none
// does (or the registry was not applied). EMediaUnavailable without FFmpeg.
std::unique_ptr<IDecoder> OpenDecoder(AVCodecID id, const AVCodecParameters& par, const DecoderOptions& options);
// The first parser for the codec; null when there is none.
std::unique_ptr<IParser> FindParser(AVCodecID id);
