#include "media/registry/AvComponents.h"

#include "foundation/log/Log.h"
#include "media/registry/AvRegistry.h"
#include "media/registry/FfDecoder.h"
#include "media/registry/FfParser.h"

std::unique_ptr<IDecoder> OpenDecoder(AVCodecID id, const AVCodecParameters& par, const DecoderOptions& options) {
  for (const TAvRegistryEntry& entry : DecodersFor(id)) {
    std::unique_ptr<IDecoder> decoder;
    if (entry.codec)
      decoder = std::make_unique<FfDecoder>(entry.codec);
    else if (entry.own->make_decoder)
      decoder = entry.own->make_decoder();
    if (!decoder) continue;
    const int err = decoder->open(par, options);
    if (err >= 0) return decoder;
    decoder->close();
    AddToLog(LK_DBG_1, QStringLiteral("Decoder %1 refused the stream (%2), trying the next")
                           .arg(QString::fromUtf8(entry.name))
                           .arg(err));
  }
  return nullptr;
}

std::unique_ptr<IParser> FindParser(AVCodecID id) {
  for (const TAvRegistryEntry& entry : ParsersFor(id)) {
    std::unique_ptr<IParser> parser;
    if (entry.parser)
      parser = FfParser::Create(id);
    else if (entry.own->make_parser)
      parser = entry.own->make_parser();
    if (parser) return parser;
  }
  return nullptr;
}
