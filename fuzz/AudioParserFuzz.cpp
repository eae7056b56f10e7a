#include "fuzz/AudioParserFuzz.h"

#include <algorithm>
#include <cstdlib>

#include "media/parsers/Ac3Parser.h"
#include "media/parsers/DtsParser.h"
#include "media/parsers/MlpParser.h"
#include "media/parsers/MpegAudioParser.h"

namespace {

// Every byte of a frame handed out is read, so a frame pointing outside what the parser
// holds shows up under the sanitizer.
void Touch(const uint8_t* frame, int size) {
  volatile uint8_t sum = 0;
  for (int i = 0; i < size; ++i) sum = sum + frame[i];
}

template <class Parser>
int Feed(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr int kPieces[] = {1, 3, 7, 64, 500, 4096, 65536};
  const int piece = kPieces[data[0] % std::size(kPieces)];
  ++data;
  --size;
  Parser parser;
  ParsedParams params;
  const uint8_t* out = nullptr;
  int out_size = 0;
  for (size_t at = 0; at < size;) {
    const int n = static_cast<int>(std::min<size_t>(piece, size - at));
    int used = 0;
    // A parser that hands out a frame may stop short of the piece; the rest follows.
    for (int guard = 0; used < n; ++guard) {
      const int u = parser.parse(params, &out, &out_size, data + at + used, n - used);
      if (u < 0 || u > n - used || (u == 0 && out_size == 0) || guard > n) std::abort();
      if (out_size > 0) Touch(out, out_size);
      used += u;
    }
    at += n;
  }
  parser.parse(params, &out, &out_size, nullptr, 0);
  if (out_size > 0) Touch(out, out_size);
  return 0;
}

}  // namespace

int FuzzMpegAudioParser(const uint8_t* data, size_t size) { return Feed<TMpegAudioParser>(data, size); }
int FuzzAc3Parser(const uint8_t* data, size_t size) { return Feed<TAc3Parser>(data, size); }
int FuzzMlpParser(const uint8_t* data, size_t size) { return Feed<TMlpParser>(data, size); }
int FuzzDtsParser(const uint8_t* data, size_t size) { return Feed<TDtsParser>(data, size); }
