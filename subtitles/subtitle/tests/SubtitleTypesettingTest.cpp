// The block tree of tagged text, blank clean-up, and breaking by characters and pixels,
// measured with fixed metrics.

#include <gtest/gtest.h>

#include <ostream>
#include <typeinfo>

#include "subtitles/subtitle/LineWrapping.h"
#include "subtitles/subtitle/RecommendedSize.h"
#include "dvd/subtitlestyle/TypeSettingList.h"
#include "subtitles/subtitle/SrtTag.h"
#include "subtitles/subtitle/SubtitleMap.h"
#include "subtitles/subtitle/tests/FixedMetrics.h"

// googletest finds PrintTo through the argument's namespace, so these have to stand where QString
// does, inside Qt's namespace when Qt is built with one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '{' << l.join("|").toStdString() << '}'; }
QT_END_NAMESPACE

namespace {

const TFixedMetrics kMetrics;

std::unique_ptr<TSrtBloc> Parse(const QString& text) {
  auto root = std::make_unique<TSrtBloc>(text);
  QString rest;
  root->parse(rest);
  return root;
}

// The tree as text: a tag's class letter with its children in brackets, "|" for a line break.
QString Shape(TSrtBloc& b) {
  QString s;
  const TSrtBloc& ref = b;
  if (b.IsLineBreak())
    s = "|";
  else if (typeid(ref) == typeid(TSrtITag))
    s = "I";
  else if (typeid(ref) == typeid(TSrtBTag))
    s = "B";
  s += b.Text();
  if (b.Count() == 0) return s;
  s += "[";
  for (int i = 0; i < b.Count(); ++i) s += (i ? "," : "") + Shape(*b.Items(i));
  return s + "]";
}

// The fields are set after InitDrawContext so that they replace its defaults. A scale of 100
// leaves the widths of the metrics as they are, 10 px a letter.
TDrawContext FixedContext() {
  TDrawContext c;
  InitDrawContext(c);
  c.Metrics = &kMetrics;
  c.ScaleX = c.ScaleY = 100;
  c.Font.Height = -20;
  return c;
}

// A map that measures with fixed metrics and paints nothing.
class TTestMap : public TSubtitleMap {
 public:
  using TSubtitleMap::TSubtitleMap;
  std::vector<TLine> lines;

 protected:
  void MeasureBloc(TSrtBloc& bloc) override { bloc.ComputeSize(FixedContext()); }
  void PrepareMetrics() override {}
  void Paint(bool) override { MeasureLines(lines, *FBlock); }
};

// st is declared before map because the map is given its address. Render does the joining and
// wrapping, so the lines are collected after it.
QStringList RenderedLines(E_Wrap_Style style, const QStringList& text, int line_break = 80) {
  TTypeSettingEntry st;
  st.SetWrapStyle(style);
  st.SetLineBreak(static_cast<quint16>(line_break));
  TTestMap map(&st);
  map.SetTaggedText(text);
  map.Render(true);
  return CollectPlainLines(map.Block());
}

}  // namespace

TEST(SrtBloc, TreeShapes) {
  struct Case {
    const char* text;
    const char* shape;
  };
  // A closed tag gets its text as a child; one left open keeps the text itself when nothing else
  // follows. A closing tag that does not match the innermost open one starts a block of its own:
  // in the sixth case the closing b lands inside I, as Bc. A lone "<" is text, a brace block
  // leaves none.
  for (Case c : {Case{"a<i>b</i>c", "[a,I[b],c]"}, Case{"a<i>b", "[a,Ib]"}, Case{"a</i>b", "[a,Ib]"},
                 Case{"x<br>y", "[x,|,y]"}, Case{"plain", "plain"}, Case{"<b>a<i>b</b>c", "[B[a,I[b,Bc]]]"},
                 Case{"<i></i>", "[I]"}, Case{"1 < 2", "1 < 2"}, Case{"{comment}y", "[y]"}}) {
    const auto root = Parse(c.text);
    EXPECT_EQ(Shape(*root), c.shape) << c.text;
  }
  const auto root = Parse("x<br>y<br>z");
  // Five children: x, break, y, break, z; two breaks make three lines. Before the first child
  // comes the parent, after the last nothing.
  EXPECT_EQ(LineCountOf(*root), 3);
  EXPECT_EQ(root->Last()->Text(), "z");
  EXPECT_EQ(root->Prev(root->Items(0)), root.get());
  EXPECT_EQ(root->Next(root->Items(4)), nullptr);
}

TEST(SrtBloc, DeepNestingStaysText) {
  QString text;
  for (int i = 0; i < 5000; ++i) text += "<i>";
  const auto root = Parse(text + "end");
  // Only the tail is compared, because the last block may carry tags left as text in front of it.
  EXPECT_EQ(root->Last()->Text().right(3), "end");
}

TEST(SrtBloc, BlanksAroundBreaksAreTrimmed) {
  // The blank after the break stands outside the italic tag and another one inside it, so trimming
  // has to go on across block borders.
  const auto root = Parse("one <br> <i> two </i>");
  CleanBlankCharacters(*root);
  EXPECT_EQ(CollectPlainLines(*root), QStringList({"one", "two"}));
  TSrtBloc b("  ab");
  EXPECT_TRUE(b.TrimLeadingBlanks());
  EXPECT_EQ(b.Text(), "ab");
  TSrtBloc blank("   ");
  EXPECT_FALSE(blank.TrimTrailingBlanks());
}

TEST(SubtitleMap, WrapStylesJoinLinesAndSubStationBreaks) {
  // \N becomes a blank in the even style and a break in the next two; \n is a blank in the
  // end-of-line style. Break tags and separate list items break in all five styles.
  EXPECT_EQ(RenderedLines(WS_SMART_EVEN, {"x\\Ny"}), QStringList({"x y"}));
  EXPECT_EQ(RenderedLines(WS_NO_WORDWRAP, {"x\\Ny"}), QStringList({"x", "y"}));
  EXPECT_EQ(RenderedLines(WS_EOL_WORDWRAP, {"x\\Ny\\nz"}), QStringList({"x", "y z"}));
  for (E_Wrap_Style s : {WS_SMART_EVEN, WS_TOP_WIDER, WS_EOL_WORDWRAP, WS_NO_WORDWRAP, WS_BOTTOM_WIDER}) {
    EXPECT_EQ(RenderedLines(s, {"x<br>y"}), QStringList({"x", "y"})) << s;
    EXPECT_EQ(RenderedLines(s, {"first", "second"}), QStringList({"first", "second"})) << s;
  }
}

TEST(SubtitleMap, CharacterWrapping) {
  const QString text = "aaaa bbbb cccc dddd eeeee";  // 25 characters
  EXPECT_EQ(RenderedLines(WS_SMART_EVEN, {text}, 0), QStringList({text}));
  // 25 div (25 div 10 + 1) = 8 characters a line: a break is sought from the 9th on.
  EXPECT_EQ(RenderedLines(WS_SMART_EVEN, {text}, 10), QStringList({"aaaa bbbb", "cccc dddd", "eeeee"}));
  // Tags do not count: 19 characters, 19 div (19 div 10 + 1) = 9, so the break is sought from the
  // 10th on, which is the blank after bbbb.
  EXPECT_EQ(RenderedLines(WS_SMART_EVEN, {"<i>aaaa bbbb</i> cccc dddd"}, 10), QStringList({"aaaa bbbb", "cccc dddd"}));
  const QStringList top = RenderedLines(WS_TOP_WIDER, {"one two three four five six"}, 16);
  const QStringList bottom = RenderedLines(WS_BOTTOM_WIDER, {"one two three four five six"}, 16);
  ASSERT_GE(top.size(), 2);
  ASSERT_EQ(top.size(), bottom.size());
  EXPECT_GE(top.first().size(), top.last().size());
  EXPECT_GE(bottom.last().size(), bottom.first().size());
  EXPECT_EQ(top.join(' '), "one two three four five six");
  EXPECT_EQ(bottom.join(' '), "one two three four five six");
}

TEST(LineWrapping, PixelWrappingAtBreakCharactersAndModeOne) {
  TDrawContext c = FixedContext();
  auto wrap = [&](const char* text, int width, int mode) {
    auto root = Parse(text);
    // Wrapping works on measured blocks, so sizes are computed before it. Trimming then changes
    // the text, so they are computed again before the lines are measured.
    root->ComputeSize(c);
    WrapBlocksToWidth(*root, width, c, mode);
    CleanBlankCharacters(*root);
    root->ComputeSize(c);
    std::vector<TLine> lines;
    MeasureLines(lines, *root);
    return std::pair(CollectPlainLines(*root), lines);
  };
  // 60 px hold six characters; aaaa bbbb would need 90.
  EXPECT_EQ(wrap("aaaa bbbb cccc", 60, 0).first, QStringList({"aaaa", "bbbb", "cccc"}));
  EXPECT_EQ(wrap("aa bbbbb", 60, 0).first, QStringList({"aa", "bbbbb"}));
  // Mode 1: the second line gets only the room the first used (30 px).
  const auto [text, lines] = wrap("aa bbbbb", 60, 1);
  EXPECT_EQ(text, QStringList({"aa", "bbb", "bb"}));
  // The first line measures 20 px once its blank is trimmed, though it used 30 while wrapping.
  // Hence the allowance of one letter: bbb is 30.
  EXPECT_LE(lines[1].Width, lines[0].Width + 10);
  // No break character: cut at a character, never an empty line.
  EXPECT_EQ(wrap("abcdefgh", 30, 0).first, QStringList({"abc", "def", "gh"}));
  // Even a width below one letter takes a letter, or the cutting would never advance.
  EXPECT_EQ(wrap("x", 5, 0).first, QStringList({"x"}));
}

TEST(SubtitleMap, FontColoursTakeTheStyleRoles) {
  TTypeSettingEntry st;
  TTestMap map(&st);
  map.SetText(
      "a<font color=\"#00FF00\">b</font><font color=\"#0000FF\">c<font color=\"#FF0000\">d</font></font>"
      "<font color=\"#FFFFFF\">w</font>");
  map.Render(true);
  // Text takes role 0; green the shadow, blue the outline; red is past the roles.
  EXPECT_EQ(map.NumberOfColors(), 3);
  EXPECT_EQ(map.TypeSettingEntry().ShadowColor(), 0xFF00FF00u);
  EXPECT_EQ(map.TypeSettingEntry().OutlineColor(), 0xFF0000FFu);
  EXPECT_EQ(map.TypeSettingEntry().TextColor(), 0xFFFFFFFFu);
  // Here the coloured run comes before the plain text, so red takes role 0 and becomes the text
  // colour; the block is then not reported as coloured.
  TTestMap first(&st);
  first.SetText("<font color=\"#FF0000\">r</font>x");
  first.Render(true);
  EXPECT_EQ(first.TypeSettingEntry().TextColor(), 0xFFFF0000u);
  EXPECT_FALSE(first.Block().Items(0)->HasColoredText());
}

TEST(TypeSettingEntry, RecommendedSizeIsTheAverageLetterCell) {
  TTypeSettingList list;
  TTypeSettingEntry* style = list.Add();
  // Only the width is scaled, from 10 to 15; the height stays 27.
  style->SetScaleX(150);
  // 52 letters of 10 px at 150 %: 15 px, + 1; the pixel height 27, + 1.
  EXPECT_EQ(GetRecommendedSize(*style, kMetrics), QSize(16, 28));
}
