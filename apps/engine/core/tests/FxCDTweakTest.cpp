/*
 * Checks how write options are read from command line arguments and from ini files, and which
 * values are refused. Both ways fill the same kind of options object, whose Has methods tell an
 * accepted value from an absent or refused one. An ini file named on the command line replaces the
 * other arguments.
 */
#include "apps/engine/core/FxCDTweak.h"

#include <gtest/gtest.h>

#include "foundation/system/CmdLine.h"
#include "tests/support/TestEnvironment.h"

namespace {

TFxCDTweak Decode(const QStringList& args) {
  TFxCDTweak t;
  TCmdLine cmd(args);
  // These keys may take the next argument as their value, as in "-WriteDevice", "g", so they are
  // named before decoding.
  cmd.SetValueSwitches({"ini", "WriteSpeed", "LayerBreak", "WriteDevice", "VolumeName"});
  t.DecodeCmdLine(cmd);
  return t;
}

TEST(TFxCDTweak, CommandLineValues) {
  // A refused value leaves the getter at 0. In a speed a comma serves as decimal point and a
  // trailing x is dropped; 1 is refused and 1000 still passes. A drive letter is trimmed and put
  // in upper case.
  const struct {
    QStringList args;
    bool hasSpeed;
    float speed;
    bool hasBreak;
    char device;
  } cases[] = {
      {{"WriteSpeed=1"}, false, 0, false, 0},
      {{"WriteSpeed=2,4"}, true, 2.4f, false, 0},
      {{"WriteSpeed=8x"}, true, 8, false, 0},
      {{"WriteSpeed=0.5"}, false, 0, false, 0},
      {{"WriteSpeed=fast"}, false, 0, false, 0},
      {{"LayerBreak=2086912"}, false, 0, true, 0},
      {{"LayerBreak=2086913"}, false, 0, false, 0},
      {{"LayerBreak=-16"}, false, 0, false, 0},
      {{"WriteDevice= e "}, false, 0, false, 'E'},
      {{"-WriteDevice", "g"}, false, 0, false, 'G'},
      // A negative or impossible speed is none, not its digits.
      {{"WriteSpeed=-999999999999x"}, false, 0, false, 0},
      {{"WriteSpeed=-8x"}, false, 0, false, 0},
      {{"WriteSpeed=1001"}, false, 0, false, 0},
      {{"WriteSpeed=1000x"}, true, 1000, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const TFxCDTweak t = Decode(c.args);
    EXPECT_EQ(t.HasWriteSpeed(), c.hasSpeed);
    EXPECT_FLOAT_EQ(t.WriteSpeed(), c.speed);
    EXPECT_EQ(t.HasLayerBreak(), c.hasBreak);
    EXPECT_EQ(t.HasWriteDevice(), c.device != 0);
    EXPECT_EQ(t.WriteDevice(), c.device);
  }
  const TFxCDTweak t = Decode({"VolumeName=Holiday", "-Multi", "/DoNotHighlightIso", "VerifyAfterBurn=1"});
  EXPECT_EQ(t.VolumeName(), "Holiday");
  EXPECT_TRUE(t.ForceMultisession());
  EXPECT_TRUE(t.DoNotHighlightIso());
  EXPECT_TRUE(t.VerifyAfterBurn());
}

TEST(TFxCDTweak, IniFileAloneWhenNamed) {
  const auto dir = fenwix::test::MakeTempDir("ini");
  const QString missing = QString::fromStdString((dir / "missing.ini").string());
  // Even a file that does not exist shuts out the other arguments; nothing falls back to them.
  TFxCDTweak none = Decode({"ini=" + missing, "VolumeName=Ignored", "WriteSpeed=8"});
  EXPECT_FALSE(none.HasVolumeName());
  EXPECT_FALSE(none.HasWriteSpeed());

  // UTF-16 with its mark, keys in another case than the reader asks for.
  const QString text = QStringLiteral(
      "[fxdvd]\r\nvolumename=Été\r\nWRITESPEED=0.5\r\nLayerBreak=32\r\nwritedevice=f\r\nMulti=1\r\n"
      "StartOnSuccess=/bin/true\r\n");
  QByteArray bytes("\xFF\xFE", 2);
  // utf16 gives units in the machine's byte order, which matches the FF FE mark only on a
  // little-endian host; each unit has two bytes.
  bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  const auto utf16 = dir / "utf16.ini";
  fenwix::test::WriteFile(utf16, bytes.toStdString());
  TFxCDTweak t;
  EXPECT_TRUE(t.DecodeIniFile(QString::fromStdString(utf16.string())));
  EXPECT_EQ(t.VolumeName(), QStringLiteral("Été"));
  EXPECT_TRUE(t.HasWriteSpeed());  // above 0 is enough in a file
  EXPECT_FLOAT_EQ(t.WriteSpeed(), 0.5f);
  EXPECT_TRUE(t.HasLayerBreak());
  EXPECT_EQ(t.WriteDevice(), 'F');
  EXPECT_TRUE(t.ForceMultisession());
  EXPECT_EQ(t.StartOnSuccess(), "/bin/true");

  const auto utf8 = dir / "utf8.ini";
  // 33 is refused where 32 was accepted above, and MainCaption stays unset because it stands
  // outside the FxDVD section.
  fenwix::test::WriteFile(utf8, "[FxDVD]\nVolumeName=Plain\nLayerBreak=33\n[Other]\nMainCaption=No\n");
  TFxCDTweak u = Decode({"-ini", QString::fromStdString(utf8.string())});
  EXPECT_EQ(u.VolumeName(), "Plain");
  EXPECT_FALSE(u.HasLayerBreak());
  EXPECT_FALSE(u.HasMainCaption());
}

}  // namespace
