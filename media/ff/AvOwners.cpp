#include "media/ff/AvOwners.h"

#include "media/ff/AvLibraries.h"

void TAvPacketFree::operator()(AVPacket* p) const { Avcodec().av_packet_free(&p); }
void TAvFrameFree::operator()(AVFrame* f) const { Avutil().av_frame_free(&f); }
void TAvCodecContextFree::operator()(AVCodecContext* c) const { Avcodec().avcodec_free_context(&c); }
void TAvParserFree::operator()(AVCodecParserContext* p) const { Avcodec().av_parser_close(p); }
void TAvCodecParametersFree::operator()(AVCodecParameters* p) const { Avcodec().avcodec_parameters_free(&p); }
void TAvDictionaryFree::operator()(AVDictionary* d) const { Avutil().av_dict_free(&d); }

TAvPacketPtr MakeAvPacket() {
  TAvPacketPtr p(Avcodec().av_packet_alloc());
  if (!p) throw EQelError("out of memory for a media packet");
  return p;
}

TAvFramePtr MakeAvFrame() {
  TAvFramePtr f(Avutil().av_frame_alloc());
  if (!f) throw EQelError("out of memory for a media frame");
  return f;
}
