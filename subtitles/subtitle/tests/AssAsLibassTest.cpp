// SubStation styles and events against libass's reader (ass_read_memory) on the same
// scripts, V4+ and legacy V4. Our differences, by design: a scale of 0 reads as 100; an
// opaque box (BorderStyle 3) has no outline or shadow; the secondary colour becomes the
// transparent background; a legacy script's outline is its TertiaryColour.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>

extern "C" {
#include <ass/ass.h>
}

#include "subtitles/subtitlefile/SubtitleCollection.h"
#include "subtitles/subtitlefile/SubtitleFileClasses.h"
#include "subtitles/subtitlefile/SubtitleFrameList.h"
#include "dvd/subtitlestyle/TypeSettingEntry.h"
#include "dvd/subtitlestyle/TypeSettingList.h"

namespace {

// Three styles and three shown events; CompareWithLibass expects exactly three styles, so a style
// added here means changing that count. The outline of 2.5 and the font size of 24.5 are halves on
// purpose-sensitive ground: nearbyint rounds them to the even 2 and 24, where rounding up would
// give 3 and 25.
const QByteArray kV4Plus =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 1280\nPlayResY: 720\nWrapStyle: 1\n\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
    "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
    "MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,36,&H00FFFFFF,&H000000FF,&H00101010,&H80000000,-1,0,0,0,100,100,0,0,1,2.5,1,2,"
    "20,20,40,1\n"
    "Style: Top,DejaVu Serif,24.5,&H4000FFFF,&H00FF0000,&H0000FF00,&H00FF00FF,0,-1,-1,-1,120,80,3,15,1,1,3,8,"
    "5,6,7,0\n"
    "Style: Boxed,Arial,18,&H000000FF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,3,2,1,4,10,10,10,"
    "177\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:01.00,0:00:04.50,Default,,0,0,0,,Hello\n"
    "Comment: 0,0:00:02.00,0:00:03.00,Default,,0,0,0,,not shown\n"
    "Dialogue: 0,0:00:05.25,0:00:06.00,Top,,0,0,0,,{\\i1}top{\\i0}\n"
    "Dialogue: 0,0:01:00.00,0:01:02.10,Boxed,,0,0,0,,boxed\\Ntwo lines\n";

// The legacy form: TertiaryColour for the outline, the old alignment numbers.
const QByteArray kV4 =
    "[Script Info]\nScriptType: v4.00\nPlayResX: 720\nPlayResY: 576\n\n"
    "[V4 Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, BackColour, Bold, Italic, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, AlphaLevel, Encoding\n"
    "Style: Left,DejaVu Sans,30,16777215,255,65280,0,0,0,1,2,2,1,30,30,20,0,0\n"
    "Style: Middle,DejaVu Sans,28,16777215,255,65280,0,-1,0,1,1,0,10,30,30,20,0,0\n"
    "Style: TopRight,DejaVu Sans,26,16777215,255,65280,0,0,-1,1,3,1,7,30,30,20,0,0\n\n"
    "[Events]\nFormat: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: Marked=0,0:00:00.50,0:00:01.50,Left,,0,0,0,,left\n"
    "Dialogue: Marked=0,0:00:02.00,0:00:03.00,Middle,,0,0,0,,middle\n"
    "Dialogue: Marked=0,0:00:04.00,0:00:08.00,TopRight,,0,0,0,,top right\n";

// libass keeps the legacy alignment numbers (1-3 bottom, 5-7 top, 9-11 middle).
E_Subtitle_Align AnchorOfLibass(int alignment) {
  // The low two bits give the column, and bit 4 or 8 gives the row. Legacy 7 is column 2 in row 2,
  // so anchor 8 (top right); 10 is column 1 in row 1, so anchor 4 (the centre); 2 is anchor 1
  // (bottom centre).
  const int column = (alignment & 3) - 1;
  const int row = alignment & 4 ? 2 : alignment & 8 ? 1 : 0;
  return static_cast<E_Subtitle_Align>(row * 3 + column);
}

// libass colours are RRGGBBAA with the script's transparency; ours alpha-first, opaque 255.
TColor32 ColourOfLibass(uint32_t c) { return (255 - (c & 0xFF)) << 24 | c >> 8; }

// Reads one script with both readers, pairs the styles by name and the events by position, and
// compares them field by field. It returns void because the ASSERT macros leave the function with
// a plain return.
void CompareWithLibass(const QByteArray& script, bool legacy) {
  QTemporaryDir dir;
  const QString path = dir.filePath("x.ass");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(script);
  // Closing flushes the script to disk before our reader opens it by path.
  f.close();
  RegisterSubtitleFileClasses();
  TSubtitleFrameList list;
  auto file = TSubtitleCollection::Get_Instance(path, "en", nullptr, &list, 1252);
  ASSERT_NE(file, nullptr);

  ASS_Library* library = ass_library_init();
  // ass_read_memory takes a writable buffer. Calling data() on the copy detaches it, so the shared
  // constant cannot be changed.
  QByteArray copy = script;
  ASS_Track* track = ass_read_memory(library, copy.data(), static_cast<size_t>(copy.size()), nullptr);
  ASSERT_NE(track, nullptr);
  TTypeSettingList& styles = file->TypeSettings();
  int compared = 0;
  // libass puts a fallback style of its own first.
  for (int i = 1; i < track->n_styles; ++i) {
    const ASS_Style& a = track->styles[i];
    TTypeSettingEntry* ours = nullptr;
    for (int k = 0; k < styles.Count(); ++k)
      if (styles.Items(k)->Name() == QString::fromUtf8(a.Name)) ours = styles.Items(k);
    // Stops before ours is dereferenced when our reader has no style of that name.
    ASSERT_NE(ours, nullptr) << a.Name;
    ++compared;
    const std::string name = a.Name;
    EXPECT_EQ(ours->Font().Name.toStdString(), a.FontName) << name;
    // Our height is the negated, rounded font size: 24.5 in the Top style is expected as -24.
    EXPECT_EQ(-ours->Font().Height, std::nearbyint(a.FontSize)) << name;
    // Top's &H4000FFFF is yellow with transparency 0x40. libass holds it as 0xFFFF0040, and the
    // conversion gives 0xBFFFFF00, since 255 - 0x40 is 0xBF.
    EXPECT_EQ(ours->TextColor(), ColourOfLibass(a.PrimaryColour)) << name;
    if (legacy) {
      // libass draws a legacy script's outline in BackColour and its shadow half
      // transparent; we read the outline from TertiaryColour (65280 here: green).
      EXPECT_EQ(ours->OutlineColor(), 0xFF00FF00u) << name;
      EXPECT_EQ(ours->ShadowColor() & 0xFFFFFFu, ColourOfLibass(a.BackColour) & 0xFFFFFFu) << name;
    } else {
      EXPECT_EQ(ours->OutlineColor(), ColourOfLibass(a.OutlineColour)) << name;
      EXPECT_EQ(ours->ShadowColor(), ColourOfLibass(a.BackColour)) << name;
    }
    // The conversion yields an alpha, which the mask removes because our background is
    // transparent: Top's blue &H00FF0000 is expected as 0x000000FF.
    EXPECT_EQ(ours->BackGroundColor(), ColourOfLibass(a.SecondaryColour) & 0xFFFFFFu) << name;
    // The scripts write true as -1, so only zero against non-zero is compared, here and for the
    // next three flags.
    EXPECT_EQ(ours->Font().Has(fsBold), a.Bold != 0) << name;
    EXPECT_EQ(ours->Font().Has(fsItalic), a.Italic != 0) << name;
    EXPECT_EQ(ours->Font().Has(fsUnderline), a.Underline != 0) << name;
    EXPECT_EQ(ours->Font().Has(fsStrikeOut), a.StrikeOut != 0) << name;
    // libass keeps the scale as a factor: 120 in the script is 1.2 there and is multiplied back to
    // our percent.
    EXPECT_EQ(ours->ScaleX(), a.ScaleX == 0 ? 100 : std::nearbyint(a.ScaleX * 100)) << name;
    EXPECT_EQ(ours->ScaleY(), a.ScaleY == 0 ? 100 : std::nearbyint(a.ScaleY * 100)) << name;
    EXPECT_EQ(ours->CharSpacing(), std::nearbyint(a.Spacing)) << name;
    EXPECT_EQ(ours->Angle(), std::nearbyint(a.Angle)) << name;
    EXPECT_EQ(ours->OpaqueBox(), a.BorderStyle == 3) << name;
    // The Boxed style has outline 2 and shadow 1 in the script, yet 0 is expected for both because
    // its BorderStyle is 3.
    EXPECT_EQ(ours->OutlineSize(), a.BorderStyle == 3 ? 0 : std::nearbyint(a.Outline)) << name;
    EXPECT_EQ(ours->ShadowOffset(), a.BorderStyle == 3 ? 0 : std::nearbyint(a.Shadow)) << name;
    EXPECT_EQ(ours->Align(), AnchorOfLibass(a.Alignment)) << name << " alignment " << a.Alignment;
    EXPECT_EQ(ours->LeftMargin(), a.MarginL) << name;
    EXPECT_EQ(ours->RightMargin(), a.MarginR) << name;
    EXPECT_EQ(ours->VertMargin(), a.MarginV) << name;
    EXPECT_EQ(static_cast<int>(ours->CodePage()), a.Encoding) << name;
    // The resolution belongs to the script, so each of its styles must carry the same pair.
    EXPECT_EQ(ours->RenderResX(), track->PlayResX) << name;
    EXPECT_EQ(ours->RenderResY(), track->PlayResY) << name;
  }
  // Every libass style was found in ours above, so equal counts also show that our reader made no
  // extra ones.
  EXPECT_EQ(compared, styles.Count());
  // Without a fixed number, two readers that both found no styles would pass.
  EXPECT_EQ(compared, 3) << (legacy ? "V4" : "V4+");

  // The events: the same starts, durations and styles; Comment lines in neither.
  ASSERT_EQ(list.Count(), track->n_events);
  // libass keeps the script's order, and both scripts list their events by rising start, so after
  // sorting ours index i means the same event on both sides.
  list.Sort();
  for (int i = 0; i < track->n_events; ++i) {
    const ASS_Event& e = track->events[i];
    const TAbstractSubtitleFrame* frame = list.Items(i);
    EXPECT_EQ(frame->FromMs, e.Start);
    // Both sides count in milliseconds: 0:01:00.00 to 0:01:02.10 lasts 2100.
    EXPECT_EQ(frame->DurationMs, e.Duration);
    // libass stores a style index in the event, ours the name, so the index is looked up first.
    EXPECT_EQ(frame->FStyle.toStdString(), track->styles[e.Style].Name);
  }
  // The track goes first, since it belongs to the library that is closed after it.
  ass_free_track(track);
  ass_library_done(library);
}

// The flag has to match the script: false compares outline and shadow colours with libass exactly,
// alpha included.
TEST(SubStationAsLibass, V4PlusStylesAndEvents) { CompareWithLibass(kV4Plus, false); }

// With true, the outline is checked against the fixed green and the shadow without its alpha.
TEST(SubStationAsLibass, LegacyV4StylesAndEvents) { CompareWithLibass(kV4, true); }

}  // namespace
