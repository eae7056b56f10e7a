/*
 * Checks the evaluator and the number reader against fixed results, without another library to
 * compare with. A table drives most of it: each row is parsed by a fresh evaluator and must give
 * either its value or its exact error message. The other tests cover the length and depth limits,
 * extreme arguments, identifiers added by the caller, and the positions the number reader reports.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "media/eval/ExpressionEvaluator.h"
#include "media/eval/PrefixedNumber.h"

namespace {

struct Case {
  const char* text;
  double value;       // NaN: the text must evaluate to NaN
  const char* error;  // non-null: parse fails with this message
};

TEST(ExpressionEvaluator, TextsGiveTheirValueOrMessage) {
  const double nan = std::nan("");
  // Some rows pin down less obvious rules. In for(3, for(2, loopvar) + loopvar) the inner loop
  // ends at 2 and the outer loopvar must be 3 again when it is read afterwards, which makes 5.
  // ld(99) reads the last variable, 15, and round(2.5) goes to the even neighbour, 2.
  const Case cases[] = {
      {"2+3*4", 14, nullptr},
      {"2-3-4", -5, nullptr},
      {"-(2+3)", -5, nullptr},
      {"2^3^2", 64, nullptr},
      {"-2^2", 4, nullptr},
      {"1;2", 2, nullptr},
      {" 7 / 2 ", 3.5, nullptr},
      {"1k", 1000, nullptr},
      {"1Ki", 1024, nullptr},
      {"1KiB", 8192, nullptr},
      {"50%", 0.5, nullptr},
      {"2da", 20, nullptr},
      {"3d", 0.3, nullptr},
      {"1Mi", 1048576, nullptr},
      {"0x1F", 31, nullptr},
      {"$10", 16, nullptr},
      {"0x.8", 0.5, nullptr},
      {"max(720, 704)", 720, nullptr},
      {"lt(1,2)", 1, nullptr},
      {"lt(2,1)", 0, nullptr},
      {"gauss(0)", 0.3989422804014327, nullptr},
      {"st(3, 7); ld(3)", 7, nullptr},
      {"st(15, 4); ld(99)", 4, nullptr},
      {"ld(0)", 0, nullptr},
      {"for(3, loopvar)", 3, nullptr},
      {"for(3, for(2, loopvar) + loopvar)", 5, nullptr},
      {"for(0, 1)", nan, nullptr},
      {"fib(10)", 55, nullptr},
      {"fib(10.7)", 55, nullptr},
      {"fib(0)", 0, nullptr},
      {"fib(80)", 23416728348467685.0, nullptr},
      {"st(0, 3); while(ld(0), st(0, ld(0) - 1))", 0, nullptr},
      {"mod(-7, 3)", 2, nullptr},
      {"round(2.5)", 2, nullptr},
      {"logn(2, 8)", 3, nullptr},
      {"log(1000)", 3, nullptr},
      {"PI", 3.141592653589793, nullptr},
      {"isnan(nan)", 1, nullptr},
      {"1/0", INFINITY, nullptr},
      {"1e3", 0, "Invalid chars 'e3' at the end of expression"},
      {"5)", 0, "Invalid chars ')' at the end of expression"},
      {"pi()", 0, "Missing operator or semicolon"},
      {"max(1)", 0, "Not enough actual parameters (2)"},
      {"max", 0, "Not enough actual parameters (2)"},
      {"sin(1,2)", 0, "')' expected, but ',' found"},
      {"(1", 0, "')' expected, but end found"},
      {"foo", 0, "Undeclared identifier: 'foo'"},
      {"()", 0, "Expression expected but ')' found"},
      {"2+", 0, "Expression expected, but end found"},
      {"2*#", 0, "Expression expected"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new evaluator for each row keeps variables, identifiers and messages of one text out of
    // the next.
    Texpression_evaluator ev;
    const bool parsed = ev.parse(QString::fromUtf8(c.text));
    if (c.error) {
      EXPECT_FALSE(parsed);
      EXPECT_EQ(ev.error_text(), QString::fromUtf8(c.error));
      // A failed parse must leave no tree, so eval() has nothing to compute and answers NaN.
      EXPECT_TRUE(std::isnan(ev.eval()));
      continue;
    }
    // ASSERT leaves the whole test at the first row that does not parse, since evaluating it would
    // tell nothing; the EXPECT checks let later rows run.
    ASSERT_TRUE(parsed) << ev.error_text().toStdString();
    EXPECT_TRUE(ev.error_text().isEmpty());
    // NaN compares unequal even to itself, so these rows need isnan() and not a comparison.
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(ev.eval()));
    else
      EXPECT_DOUBLE_EQ(ev.eval(), c.value);
  }
}

TEST(ExpressionEvaluator, MalformedTextsAreRefusedWithoutCrashing) {
  Texpression_evaluator ev;
  EXPECT_FALSE(ev.parse(QString(200, u'(') + u'1' + QString(200, u')')));
  EXPECT_EQ(ev.error_text(), QStringLiteral("Expression nested too deeply"));
  // 5000 digits would be a valid number, so only the limit of 4096 characters can refuse this
  // text.
  EXPECT_FALSE(ev.parse(QString(5000, u'1')));
  EXPECT_FALSE(ev.error_text().isEmpty());
  // Nesting inside the limit still works.
  EXPECT_TRUE(ev.parse(QString(20, u'(') + u'1' + QString(20, u')')));
  EXPECT_EQ(ev.eval(), 1);
  // Huge arguments end at once.
  EXPECT_TRUE(std::isinf(EvaluateExpression(QStringLiteral("fib(1/0)"))));
  EXPECT_EQ(EvaluateExpression(QStringLiteral("ld(nan)")), 0);
  EXPECT_EQ(EvaluateExpression(QStringLiteral("random(1/0)")), 0);
  EXPECT_TRUE(std::isnan(EvaluateExpression(QStringLiteral("for(nan, 1)"))));
  // 1P^20 is (10^15)^20 = 10^300, still a finite double, so this tests a huge count apart from the
  // infinite one above.
  EXPECT_GT(EvaluateExpression(QStringLiteral("fib(1P^20)")), 0);
}

// Multiplies by the double that opaque points to, so the evaluator's opaque must be set to a
// living double before eval().
double Twice(void* opaque, double x) { return *static_cast<double*>(opaque) * x; }

TEST(ExpressionEvaluator, OwnIdentifiersReplaceAndSeeTheOpaquePointer) {
  Texpression_evaluator ev;
  double factor = 3;
  ev.opaque = &factor;
  ev.Addspfunc(QStringLiteral("scale"), Twice);
  // Names ignore case by default, so this replaces the built-in constant and PI below finds it: 3
  // * 2 + 3 = 9.
  ev.AddConstant(QStringLiteral("pi"), 3);
  ASSERT_TRUE(ev.parse(QStringLiteral("scale(2) + PI")));
  EXPECT_EQ(ev.eval(), 9);
  // The switch affects lookups at once, without adding the names again: the stored pi no longer
  // answers to PI.
  ev.CaseSensitive = true;
  EXPECT_FALSE(ev.parse(QStringLiteral("PI")));
  ev.Clear(false);
  EXPECT_FALSE(ev.parse(QStringLiteral("pi")));
  ev.Clear(true);
  ASSERT_TRUE(ev.parse(QStringLiteral("pi")));
  // The built-in value is back, not the 3 set above, because Clear() dropped the replacement
  // before registering the built-ins again.
  EXPECT_DOUBLE_EQ(ev.eval(), 3.141592653589793);
}

TEST(PrefixedNumber, FirstUnreadCharacterAndPositions) {
  struct Row {
    const char* text;
    double value;
    qsizetype next;
  } rows[] = {
      {"12.5x", 12.5, 4}, {"  -+- 3k rest", 3000, 8}, {"abc", 0, 0}, {"", 0, 0},         {"-", 0, 0},
      {"1.", 1, 2},       {"2MiB", 16777216, 4},      {"0xg", 0, 0}, {"1\xB5", 1e-6, 2},
  };
  // In "  -+- 3k rest" the two minus signs cancel out and reading stops after the k, at index 8.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    const TPrefixedNumber n = StrToFloatWithPrefix(r.text);
    EXPECT_DOUBLE_EQ(n.value, r.value);
    EXPECT_EQ(n.next, r.next);
  }
  const QString text = QStringLiteral("a+25k");
  EXPECT_EQ(ParseNumberAt(text, 3).value, 25000);
  EXPECT_EQ(ParseNumberAt(text, 3).pos, 6);
  // Position 9 lies beyond the five characters, so the answer is 0 and position 6, the same
  // position as after reading 25k to the end.
  EXPECT_EQ(ParseNumberAt(text, 9).value, 0);
  EXPECT_EQ(ParseNumberAt(text, 9).pos, 6);
  // Digits do not belong to names, so the run ends before the 1.
  EXPECT_EQ(ReadIdentifierAt(QStringLiteral("max_1("), 1).name, QStringLiteral("max_"));
  EXPECT_EQ(ReadIdentifierAt(QStringLiteral("max_1("), 1).pos, 5);
}

}  // namespace
