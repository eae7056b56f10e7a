/*
 * Describes the four audio parsers as registry records, each tying a name and codec ids to a
 * factory, and passes them to RegisterAvComponent.
 */
#include "media/parsers/ElementaryStreamParsers.h"

#include "media/parsers/Ac3Parser.h"
#include "media/parsers/DtsParser.h"
#include "media/parsers/MlpParser.h"
#include "media/parsers/MpegAudioParser.h"
#include "media/registry/AvRegistry.h"

namespace {

template <class Parser>
TAvComponent ParserRecord(const char* name, std::vector<AVCodecID> ids) {
  TAvComponent record{EFFMPEG_REGISTER_TYPE::FFRT_PARSER, name, std::move(ids)};
  // Each call makes a new parser, since parsers keep partial frames and stream parameters between
  // calls.
  record.make_parser = [] { return std::make_unique<Parser>(); };
  return record;
}

}  // namespace

void RegisterElementaryStreamParsers() {
  // Built once, on the first call; later calls pass the same records again.
  static const TAvComponent kRecords[] = {
      ParserRecord<TMpegAudioParser>("mpegaudio", {AV_CODEC_ID_MP1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3}),
      ParserRecord<TAc3Parser>("ac3", {AV_CODEC_ID_AC3, AV_CODEC_ID_EAC3}),
      ParserRecord<TMlpParser>("mlp", {AV_CODEC_ID_MLP, AV_CODEC_ID_TRUEHD}),
      ParserRecord<TDtsParser>("dca", {AV_CODEC_ID_DTS}),
  };
  for (const TAvComponent& record : kRecords) RegisterAvComponent(record, true);
}
