/*
 * Holds the text formatter and the byte-size texts to exact strings, table by table. A row carries
 * the input and the text it must give; a loop makes the call and prints the input when the two
 * differ. Format throws on a pattern its arguments do not fit, while SafeFormat hands that pattern
 * back, so both are run on the same bad input.
 */
#include <gtest/gtest.h>

#include "foundation/system/Format.h"
#include "foundation/system/SizeText.h"

TEST(Format, Specifiers) {
  struct Case {
    const char* fmt;
    TFormatArgs args;
    const char* expected;
  };
  // An explicit index also moves the count: after %0:s the plain %s takes argument 1, so the row
  // reads "b a b". Each "*" uses up an argument of its own, as 6 and 1 do before 2.26.
  const Case cases[] = {
      {"%d|%5d|%-5d|%.3d", {-7, 42, 42, 5}, "-7|   42|42   |005"},
      {"%u", {4000000000u}, "4000000000"},
      {"%x %.4x", {255, 10}, "FF 000A"},
      {"%.2f %f", {1.004, 2.0}, "1.00 2.00"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%e", {1500.0}, "1.50000000000000E+003"},
      {"%g|%1.2g|%g", {0.5, 0.1234, 1e20}, "0.5|0.12|1E20"},
      {"%s-%.2s-%6s", {"ab", "xyz", "r"}, "ab-xy-     r"},
      {"%1:s %0:s %s", {"a", "b"}, "b a b"},
      {"%*d|%-*.*f", {4, 7, 6, 1, 2.26}, "   7|2.3   "},
      {"100%% %s", {"done"}, "100% done"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(QString::fromLatin1(c.fmt), c.args).toStdString(), c.expected) << c.fmt;
}

TEST(Format, MismatchRaisesAndSafeFormatAnswersThePattern) {
  const QString bad[] = {QStringLiteral("%d"), QStringLiteral("%s"), QStringLiteral("%d %d"), QStringLiteral("%q"),
                         QStringLiteral("50%")};
  // Paired with bad by index: text for %d, a number for %s, one argument for two specifiers.
  const TFormatArgs args[] = {{"text"}, {5}, {1}, {1}, {1}};
  for (size_t i = 0; i < std::size(bad); ++i) {
    EXPECT_THROW(Format(bad[i], args[i]), EQelBadInput) << bad[i].toStdString();
    EXPECT_EQ(SafeFormat(bad[i], args[i]), bad[i]);
  }
  EXPECT_EQ(SafeFormat(QStringLiteral("%s=%d"), {"a", 1}), QStringLiteral("a=1"));
}

TEST(SizeText, FormatByteSize) {
  struct Case {
    int64_t bytes;
    const char* expected;
  };
  // Two decimals last while the scaled value is below 1000: 1024000 / 1024 is exactly 1000 and
  // loses them.
  const Case cases[] = {
      {0, "0    b."},
      {5, "5    b."},
      {1023, "1023 b."},
      {-5, "-5   b."},  // signed, not 4294967291
      {1024, "1.00 Kb."},
      {1536, "1.50 Kb."},
      {int64_t{999} * 1024, "999.00 Kb."},
      {1024000 - 1, "1000.00 Kb."},  // rounding after the d < 1000 test, as specified
      {1024000, "1000 Kb."},
      {1048064, "1023 Kb."},
      {1048576, "1.00 Mb."},
      {int64_t{5} << 30, "5.00 Gb."},
      {int64_t{1} << 40, "1.00 Tb."},
      {int64_t{2000} << 40, "2000 Tb."},  // stays in Tb. past 1024
      {int64_t{1} << 60, "1048576 Tb."},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatByteSize(c.bytes).toStdString(), c.expected) << c.bytes;
}

TEST(SizeText, FormatMegabytes) {
  EXPECT_EQ(FormatMegabytes(524288), QStringLiteral("0.5 Mb."));
  EXPECT_EQ(FormatMegabytes(0), QStringLiteral("0 Mb."));
  EXPECT_EQ(FormatMegabytes(1048576), QStringLiteral("1 Mb."));
  EXPECT_EQ(FormatMegabytes(int64_t{4700} * 1048576 + 1000), QStringLiteral("4700 Mb."));
}
