// The evaluator against FFmpeg's own av_expr_parse_and_eval on texts both languages
// define alike. Left out on purpose: FFmpeg's "log" is natural (ours base 10), it reads
// exponents ("1e3") and applies a sign after "^" (-2^2 is -4 there, 4 here), and it has
// 10 variables to our 16.
#include <gtest/gtest.h>

#include <cmath>

extern "C" {
#include <libavutil/eval.h>
}

#include "media/eval/ExpressionEvaluator.h"

namespace {

TEST(ExpressionEvaluator, AgreesWithFfmpeg) {
  const char* texts[] = {
      "2+3*4",
      "2-3-4",
      "-(2+3)",
      "2^3^2",
      "1;2",
      "7/2",
      "(1+2)*(3-4)/5",
      "2*-3",
      "--4",
      "1k",
      "1Ki",
      "1KiB",
      "2M",
      "3G",
      "5m",
      "7u",
      "1.5k",
      "0x1F",
      "0x10*2",
      "10B",
      "1n",
      "4h",
      "max(720, 704)",
      "min(-1, 2)",
      "abs(-3.5)",
      "floor(2.7)",
      "ceil(2.1)",
      "round(2.4)",
      "sqrt(2)",
      "exp(1)",
      "sin(1)",
      "cos(1)",
      "tan(0.5)",
      "atan(2)",
      "sinh(1)",
      "cosh(1)",
      "tanh(1)",
      "asin(0.5)",
      "acos(0.5)",
      "gauss(0.7)",
      "squish(0.3)",
      "mod(7, 3)",
      "mod(-7, 3)",
      "eq(2, 2)",
      "eq(2, 3)",
      "gte(3, 3)",
      "gt(3, 3)",
      "lte(2, 3)",
      "lt(3, 2)",
      "st(0, 5); ld(0) * 2",
      "st(1, 3); st(2, 4); ld(1) + ld(2)",
      "isnan(1)",
      "st(0, 4); while(ld(0), st(0, ld(0) - 1))",
      "PI",
      "E",
      "1/0",
      "2^0.5",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    double expected = 0;
    ASSERT_GE(av_expr_parse_and_eval(&expected, text, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                     nullptr),
              0);
    EXPECT_DOUBLE_EQ(EvaluateExpression(QString::fromUtf8(text)), expected);
  }
}

}  // namespace
