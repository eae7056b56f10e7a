#pragma once
// Owners of the FFmpeg objects our code allocates: each releases its object with the
// library's own free function, reached through the façade.

#include <memory>

#include "media/ff/AvEntries.h"

struct TAvPacketFree {
  void operator()(AVPacket* p) const;
};
struct TAvFrameFree {
  void operator()(AVFrame* f) const;
};
struct TAvCodecContextFree {
  void operator()(AVCodecContext* c) const;
};
struct TAvParserFree {
  void operator()(AVCodecParserContext* p) const;
};

using TAvPacketPtr = std::unique_ptr<AVPacket, TAvPacketFree>;
using TAvFramePtr = std::unique_ptr<AVFrame, TAvFrameFree>;
using TAvCodecContextPtr = std::unique_ptr<AVCodecContext, TAvCodecContextFree>;
struct TAvCodecParametersFree {
  void operator()(AVCodecParameters* p) const;
};
struct TAvDictionaryFree {
  void operator()(AVDictionary* d) const;
};

using TAvParserPtr = std::unique_ptr<AVCodecParserContext, TAvParserFree>;
using TAvCodecParametersPtr = std::unique_ptr<AVCodecParameters, TAvCodecParametersFree>;
using TAvDictionaryPtr = std::unique_ptr<AVDictionary, TAvDictionaryFree>;

// New empty objects; EMediaUnavailable without FFmpeg, EQelError when memory runs out.
TAvPacketPtr MakeAvPacket();
TAvFramePtr MakeAvFrame();
