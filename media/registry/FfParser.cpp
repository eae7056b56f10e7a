/*
 * Wraps FFmpeg's parser together with a codec context made for it. Each parse passes the input
 * times in and overwrites them with those of the frame found.
 */
#include "media/registry/FfParser.h"

#include "media/ff/AvLibraries.h"

std::unique_ptr<FfParser> FfParser::Create(AVCodecID id) {
  const TAvcodecEntries& av = Avcodec();
  TAvParserPtr parser(av.av_parser_init(id));
  if (!parser) return nullptr;
  TAvCodecContextPtr context(av.avcodec_alloc_context3(nullptr));
  if (!context) throw EQelError("out of memory for a parser context");
  // The context was allocated without a codec, so it has to be told which one the parser works on.
  context->codec_id = id;
  return std::make_unique<FfParser>(std::move(parser), std::move(context));
}

int FfParser::parse(ParsedParams& params, const uint8_t** out, int* out_size, const uint8_t* in, int in_size) {
  uint8_t* frame = nullptr;
  const int used = Avcodec().av_parser_parse2(FParser.get(), FContext.get(), &frame, out_size, in, in_size, params.pts,
                                              params.dts, params.pos);
  *out = frame;
  const AVCodecParserContext& p = *FParser;
  params.pts = p.pts;
  params.dts = p.dts;
  params.pos = p.pos;
  params.duration = p.duration;
  // FFmpeg also uses -1 for unknown, which counts here as not a key frame.
  params.key_frame = p.key_frame == 1;
  params.sample_rate = FContext->sample_rate;
  params.channels = FContext->ch_layout.nb_channels;
  params.bit_rate = FContext->bit_rate;
  return used;
}
