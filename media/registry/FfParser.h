#pragma once
// FFmpeg's parser for a codec behind IParser.

#include "media/ff/AvOwners.h"
#include "media/registry/Parser.h"

class FfParser : public IParser {
 public:
  // Null when FFmpeg has no parser for the codec.
  static std::unique_ptr<FfParser> Create(AVCodecID id);

  FfParser(TAvParserPtr parser, TAvCodecContextPtr context)
      : FParser(std::move(parser)), FContext(std::move(context)) {}

  int parse(ParsedParams& params, const uint8_t** out, int* out_size, const uint8_t* in, int in_size) override;

 private:
  TAvParserPtr FParser;
  TAvCodecContextPtr FContext;  // the parser reports what it learns of the stream here
};
