// libFuzzer entry of the expression evaluator.
#include "fuzz/ExpressionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzExpressionEvaluator(data, size);
}
