// The reader registry and its probing, the frame list, and the text subtitle readers.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <limits>

#include "subtitles/subtitlefile/Gab2Subtitle.h"
#include "subtitles/subtitlefile/OpenSubtitleFile.h"
#include "subtitles/subtitlefile/SSaSubtitleFile.h"
#include "subtitles/subtitlefile/SrtSubtitleFile.h"
#include "subtitles/subtitlefile/SubtitleCollection.h"
#include "subtitles/subtitlefile/SubtitleFileClasses.h"
#include "subtitles/subtitlefile/SubtitleFrameList.h"
#include "dvd/subtitlestyle/TypeSettingList.h"

namespace {

// Constructing it registers the reader classes, which a test needs before Get_Class or
// Get_Instance can pick one. The directory goes away with the object, so the written paths are
// good only while it lives.
class Files {
 public:
  Files() { RegisterSubtitleFileClasses(); }
  // The file is closed when f leaves scope, so the bytes are on disk before the caller opens the
  // path. Writing a name twice replaces the earlier content.
  QString Write(const QString& name, const QByteArray& bytes) {
    QString path = QDir(dir_.path()).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

 private:
  QTemporaryDir dir_;
};

// The first entry has a comma before the milliseconds and the second a dot; both forms must be
// read. The second also has two text lines and markup, which has to come through unchanged.
const QByteArray kSrt =
    "1\r\n00:00:01,000 --> 00:00:04,000\r\nHello\r\n\r\n"
    "2\r\n00:00:05.500 --> 00:00:06.000\r\n<i>two</i>\r\nlines\r\n\r\n";

// The events are out of start order, and one names a style that does not exist. The colours, the
// zero ScaleY and the comma inside a text each feed an expectation below, and two tests edit this
// text by exact substring, so a changed line can quietly turn their replacements into no-ops.
const QByteArray kAss =
    "[Script Info]\nTitle: t\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 480\n\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
    "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
    "MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,20.5,&H80FF0000,&H000000FF,&H0000FF00,&H00000000,-1,0,0,0,100,100,0,0,1,2,1,8,"
    "10,20,30,1\n"
    "Style: Box,Arial,18,&H000000FF,&H000000FF,&H00000000,&H00000000,0,1,0,0,120,0,0,0,3,2,1,2,10,10,10,0\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:05.50,0:00:07.00,Default,,0,0,0,,Hello, world\n"
    "Comment: 0,0:00:08.00,0:00:09.00,Default,,0,0,0,,not shown\n"
    "Dialogue: 0,0:00:01.00,0:00:02.00,Box,,0,0,0,,{\\i1}boxed\n"
    "Dialogue: 0,10:00:00.00,0:00:03.00,Nobody,,0,0,0,,default style\n";

}  // namespace

TEST(SubtitleRegistry, ProbingByContentAndExtension) {
  Files files;
  // Null means no reader claims the file: it is empty, its extension is not backed by its content,
  // or it cannot be opened.
  EXPECT_EQ(TSubtitleCollection::Get_Class(files.Write("empty.srt", "")), nullptr);
  EXPECT_EQ(TSubtitleCollection::Get_Class(files.Write("x.txt", kSrt)), nullptr);
  EXPECT_EQ(TSubtitleCollection::Get_Class("/nonexistent/x.srt"), nullptr);
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* reader;
  };
  // Content outranks the extension: the styled script named a.srt goes to the SSA reader. Leading
  // blank lines and a UTF-8 byte order mark do not hide the signature, and with ten bytes that
  // match nothing the srt extension alone decides.
  for (const Case& c : {Case{"a.srt", kSrt, "TSrtSubtitleFile"}, Case{"a.srt", kAss, "TSSaSubtitleFile"},
                        Case{"b.txt", "\n\n{1}{25}frame\n", "TOpenSubtitleFile"},
                        Case{"c.ass", "\xEF\xBB\xBF[Script Info]\n", "TSSaSubtitleFile"},
                        Case{"tenbytes.srt", "0123456789", "TSrtSubtitleFile"}}) {
    const TSubtitleFileClass* cls = TSubtitleCollection::Get_Class(files.Write(c.name, c.bytes));
    ASSERT_NE(cls, nullptr) << c.name;
    EXPECT_EQ(cls->name, c.reader) << c.name;
  }
  // Whole list items only: "a" is no extension of "ssa;ass".
  EXPECT_EQ(TAbstractSubtitleFile::probe("x.a", "a", 0, "", "ssa;ass"), 0);
  // A matching extension scores 50 even without content, and case does not matter.
  EXPECT_EQ(TAbstractSubtitleFile::probe("x.ASS", "ASS", 0, "", "ssa;ass"), 50);
  EXPECT_EQ(TAbstractSubtitleFile::probe("x", "", 0, "", "ssa;ass"), 0);
}

TEST(SubtitleFrameList, SameStartOfOneStreamKeepsTheFirst) {
  // The frames keep a pointer to this reader, so it is declared before the list and destroyed
  // after it.
  TSrtSubtitleFile parent(nullptr, nullptr);
  TSubtitleFrameList list;
  auto frame = [&](int64_t from, uint8_t stream, const char* text) {
    auto f = std::make_unique<TTextSubtitleFrame>(&parent);
    f->FromMs = from;
    f->Source_Index = stream;
    f->SB() = text;
    return f;
  };
  bool added = false;
  list.SortAdd(frame(2000, 0, "a"), &added);
  EXPECT_TRUE(added);
  // A start time may occur once per stream. The second frame is dropped, added is set to false,
  // and the refusal is counted on the frame's parent reader.
  list.SortAdd(frame(2000, 0, "b"), &added);
  EXPECT_FALSE(added);
  EXPECT_EQ(parent.Invalid_Entries(), 1);
  // Another stream at the same time is its own event.
  list.SortAdd(frame(2000, 1, "c"), &added);
  EXPECT_TRUE(added);
  // The result flag is optional. This frame is added last but starts earliest, so it must come out
  // first below.
  list.SortAdd(frame(1000, 3, "d"));
  ASSERT_EQ(list.Count(), 3);
  list.Init();
  QString text;
  ASSERT_TRUE(list.current_frame()->RenderText(text));
  EXPECT_EQ(text, "d");
  // Frame times are in milliseconds but this result is in microseconds: 1000 ms gives 1,000,000.
  EXPECT_EQ(list.next_stt_pts(), 1'000'000);
  for (int i = 0; i < 3; ++i) list.next_frame();
  EXPECT_FALSE(list.have_remaining_frame());
  // Past the last frame the next time is the largest int64_t, later than any real timestamp.
  EXPECT_EQ(list.next_stt_pts(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(SttDumpFileName(1, 3, 900000 / 90), "stream1_Frame3_PTS10000.png");
}

TEST(SrtSubtitleFile, EntriesTimesAndText) {
  Files files;
  TSubtitleFrameList list;
  // The list handed in is filled during loading, so the frames can be checked there without
  // building them from the stream.
  auto file = TSubtitleCollection::Get_Instance(files.Write("a.srt", kSrt), "en", nullptr, &list, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->file_type(), "SubRip (srt)");
  ASSERT_EQ(file->Streams().Count(), 1);
  const Tinput_stream* s = file->Streams().Items(0);
  EXPECT_EQ(s->language(), "eng");
  EXPECT_EQ(s->num_entries(), 2);
  EXPECT_EQ(s->st_codec_id(), AV_CODEC_ID_TEXT);
  EXPECT_EQ(s->dest_stream_index(), 32);
  // The end of the last entry, 6 s, in microseconds.
  EXPECT_EQ(file->duration_from_file(), 6'000'000);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0)->FromMs, 1000);
  EXPECT_EQ(list.Items(0)->DurationMs, 3000);
  QString text;
  list.Items(0)->RenderText(text);
  // The blank line that separates the entries stays as a trailing line break. In the next test no
  // blank line follows the first text, and there it ends without one.
  EXPECT_EQ(text, "Hello\r\n");
  list.Items(1)->RenderText(text);
  // The last line of the file is always text: here the empty one, which adds nothing.
  EXPECT_EQ(text, "<i>two</i>\r\nlines");
  EXPECT_EQ(list.Items(1)->FromMs, 5500);
}

TEST(SrtSubtitleFile, LongShortSkippedAndDuplicateEntries) {
  TSubtitleFrameList list;
  TSrtSubtitleFile file(nullptr, &list);
  // Filling the memory stream directly bypasses the registry and the disk; Load parses whatever is
  // in it.
  file.Memory_Stream() =
      "1\n00:00:01,000 --> 00:00:21,000\nabcde\n"         // 20 s for 5 characters
      "2\n00:00:01,000 --> 00:00:02,000\nsame start\n\n"  // same start: the first stays
      "3\n0:00:30,000 --> 0:00:31,000\nskipped\n\n"       // one-digit hours: no time
      "4\n00:00:40,000 --> 00:00:39,000\nbackwards\n\n"
      "5\n00:01:00,000 --> 00:01:02,000\nX\n";
  ASSERT_TRUE(file.Load(0));
  ASSERT_EQ(list.Count(), 2);
  // The 20000 ms in the entry are cut to 1550. The 3000 ms for the equally short Hello in the test
  // above are left alone, so only excessive durations are shortened.
  EXPECT_EQ(list.Items(0)->DurationMs, 1550);
  // Entry 5 is the second survivor: entry 2 repeats a start time, and entries 3 and 4 have no
  // usable time line.
  EXPECT_EQ(list.Items(1)->FromMs, 60000);
  QString text;
  list.Items(0)->RenderText(text);
  EXPECT_EQ(text, "abcde");
  // The unreadable entries' lines went to the refused entry before them.
  EXPECT_EQ(file.Invalid_Entries(), 1 + 1);
}

TEST(SSaSubtitleFile, StylesStreamsAndEvents) {
  Files files;
  TSubtitleFrameList list;
  auto loaded = TSubtitleCollection::Get_Instance(files.Write("a.ass", kAss), "de", nullptr, &list, 1252);
  ASSERT_NE(loaded, nullptr);
  auto* file = dynamic_cast<TSSaSubtitleFile*>(loaded.get());
  ASSERT_NE(file, nullptr);
  TTypeSettingList& styles = file->TypeSettings();
  ASSERT_EQ(styles.Count(), 2);
  const TTypeSettingEntry* d = styles.Items(0);
  EXPECT_EQ(d->Name(), "Default");
  EXPECT_EQ(d->RenderResX(), 640);
  EXPECT_EQ(d->Font().Name, "DejaVu Sans");
  EXPECT_EQ(d->Font().Height, -20);  // 20.5, ties to even
  EXPECT_TRUE(d->Font().Has(fsBold));
  // The script stores colours as alpha, blue, green, red, with alpha meaning transparency.
  // &H80FF0000 is thus blue with alpha 0xFF - 0x80 = 0x7F, and the result is in alpha, red, green,
  // blue order.
  EXPECT_EQ(d->TextColor(), 0x7F0000FFu);
  EXPECT_EQ(d->OutlineColor(), 0xFF00FF00u);
  EXPECT_EQ(d->ShadowColor(), 0xFF000000u);
  EXPECT_EQ(d->BackGroundColor(), 0x00FF0000u);
  // In a V4+ section alignment follows the numeric keypad, so 8 is top centre.
  EXPECT_EQ(d->Align(), STTA_TOPCENTER);
  EXPECT_EQ(d->OutlineSize(), 2);
  EXPECT_EQ(d->VertMargin(), 30);
  EXPECT_EQ(d->CodePage(), 1u);
  // The script has no WrapStyle line, so this is what the reader falls back to.
  EXPECT_EQ(d->WrapStyle(), WS_NO_WORDWRAP);
  const TTypeSettingEntry* box = styles.Items(1);
  // BorderStyle 3 asks for an opaque box. The outline of 2 and shadow of 1 on the same style line
  // are then dropped to 0.
  EXPECT_TRUE(box->OpaqueBox());
  EXPECT_EQ(box->OutlineSize(), 0);
  EXPECT_EQ(box->ShadowOffset(), 0);
  EXPECT_EQ(box->ScaleX(), 120);
  // A scale of 0 in the script would make the text vanish, so it is read as 100; the 120 for
  // ScaleX is kept.
  EXPECT_EQ(box->ScaleY(), 100);
  EXPECT_EQ(box->TextColor(), 0xFFFF0000u);
  // Each style gets a stream of its own, and a frame's Source_Index is the index of that stream,
  // as Box shows with 1.
  ASSERT_EQ(file->Streams().Count(), 2);
  EXPECT_EQ(file->Streams().Items(1)->Style(), "Box");
  EXPECT_EQ(file->Streams().Items(1)->language(), "deu");
  // The comment is not an event; the unknown style goes to the default (first) style.
  ASSERT_EQ(list.Count(), 3);
  list.Init();
  // The start 10:00:00.00 has a two-digit hour, which does not parse and gives 0. The duration
  // therefore runs from 0 to the end at 3 s.
  EXPECT_EQ(list.Items(0)->FromMs, 0);
  EXPECT_EQ(list.Items(0)->DurationMs, 3000);
  EXPECT_EQ(list.Items(1)->FromMs, 1000);
  EXPECT_EQ(list.Items(1)->Source_Index, 1);
  EXPECT_EQ(list.Items(2)->FromMs, 5500);
  QString text;
  list.Items(2)->RenderText(text);
  // Text is the last column, so its commas are not separators.
  EXPECT_EQ(text, "Hello, world");
  // The latest end counts, not the end of the last line: 7 s comes from the first dialogue line.
  EXPECT_EQ(file->duration_from_file(), 7'000'000);
}

TEST(SSaSubtitleFile, LegacyAlignmentRefusalsAndTimes) {
  QByteArray v4 = kAss;
  // Only the section heading and two alignments change; ScriptType still says v4.00+. The heading
  // alone must therefore switch to the old numbering, in which 8 is added for middle and 4 for
  // top: 9 is middle left and 6 is top centre. On the keypad they would be top right and middle
  // right.
  v4.replace("[V4+ Styles]", "[V4 Styles]").replace(",1,2,1,8,", ",1,2,1,9,").replace(",3,2,1,2,", ",3,2,1,6,");
  TSubtitleFrameList list;
  TSSaSubtitleFile file(nullptr, &list);
  file.Memory_Stream() = v4;
  ASSERT_TRUE(file.Load(0));
  EXPECT_EQ(file.TypeSettings().Items(0)->Align(), STTA_MIDDLE_LEFT);
  EXPECT_EQ(file.TypeSettings().Items(1)->Align(), STTA_TOPCENTER);
  file.Memory_Stream() = "; a comment\n[Script Info]\n\n\n\n\n\n";
  EXPECT_FALSE(file.Load(0));
  file.Memory_Stream() = "[Script Info]\nTitle: x\n\n\n\n\n[Events]\n";
  EXPECT_FALSE(file.Load(0));  // no formats
  EXPECT_EQ(SsaTimeToMs("0:00:05.50"), 5500);
  EXPECT_EQ(SsaTimeToMs("10:00:00.00"), 0);
  // The fraction is in hundredths: 3600000 + 120000 + 3000 + 40.
  EXPECT_EQ(SsaTimeToMs("1:02:03.04"), 3723040);
}

TEST(SSaSubtitleFile, MatroskaBlocksStackOnOneStart) {
  TSubtitleFrameList list;
  TSSaSubtitleFile file(nullptr, &list);
  file.Memory_Stream() = kAss;
  ASSERT_TRUE(file.Load(0));
  EXPECT_FALSE(file.define_mkv_styles());
  TSSaSubtitleFile mkv(nullptr, nullptr);
  mkv.TypeSettings().Add()->SetName("Default");
  EXPECT_TRUE(mkv.define_mkv_styles());
  TTextSubtitleFrame frame(&mkv);
  // A Matroska block carries no times, since the container has them. Eight commas come before the
  // text and later ones belong to it; a block with too few fields is refused, as below.
  ASSERT_TRUE(mkv.AddBlock("3,0,Default,,0,0,0,,Text, with comma", frame));
  EXPECT_EQ(frame.SB(), "Text, with comma");
  EXPECT_EQ(frame.FStyle, "Default");
  EXPECT_FALSE(mkv.AddBlock("3,0,Default", frame));

  QByteArray two = kAss;
  // Now two events of the Default style start at 5.5 s. BuildFrameList keeps both by hanging the
  // second on the first as its stacked frame, so three events make two list items.
  two.replace("Dialogue: 0,0:00:01.00,0:00:02.00,Box", "Dialogue: 0,0:00:05.50,0:00:06.00,Default");
  TSSaSubtitleFile stacked(nullptr, nullptr);
  stacked.Memory_Stream() = two;
  ASSERT_TRUE(stacked.Load(0));
  TSubtitleFrameList frames;
  ASSERT_TRUE(stacked.BuildFrameList(&frames, 0));
  ASSERT_EQ(frames.Count(), 2);
  auto* first = dynamic_cast<TTextSubtitleFrame*>(frames.Items(1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->stacked_frame(), nullptr);
  EXPECT_EQ(first->stacked_frame()->SB(), "{\\i1}boxed");
}

TEST(OpenSubtitleFile, FrameLinesAndRate) {
  int64_t S = 0, E = 0;
  qsizetype p = 0;
  // A line is refused if it starts at frame 0, ends before it starts, or has anything between the
  // two brace groups.
  EXPECT_FALSE(ParseFrameNumberLine("{0}{25}Hi", S, E, p));
  EXPECT_FALSE(ParseFrameNumberLine("{30}{25}Hi", S, E, p));
  EXPECT_FALSE(ParseFrameNumberLine("{1}x{25}Hi", S, E, p));
  ASSERT_TRUE(ParseFrameNumberLine("{ 25 }{50}a|b", S, E, p));
  EXPECT_EQ(S, 25);
  EXPECT_EQ(E, 50);
  // The offset of the text: six characters for the first group with its blanks, plus four for the
  // second.
  EXPECT_EQ(p, 10);

  Files files;
  TSubtitleFrameList list;
  // The {1}{1} line sets the frame rate and is no event. It applies to the lines after it; the
  // first one still uses 25 frames a second, so frame 25 is at 1000 ms.
  auto file = TSubtitleCollection::Get_Instance(files.Write("a.sub", "{25}{50}a|b\n{1}{1}23.976\n{100}{125}c\n"), "",
                                                nullptr, &list, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(list.Count(), 2);
  QString text;
  list.Items(0)->RenderText(text);
  EXPECT_EQ(text, "a\\Nb");
  EXPECT_EQ(list.Items(0)->FromMs, 1000);
  EXPECT_EQ(list.Items(0)->DurationMs, 1000);
  // 1000000 / 23.976 = 41708.375 microseconds a frame.
  EXPECT_EQ(list.Items(1)->FromMs, 4170);
  // Start and end are each cut to whole milliseconds before subtracting: 125 frames give 5213546.9
  // microseconds, hence 5213.
  EXPECT_EQ(list.Items(1)->DurationMs, 5213 - 4170);
  EXPECT_EQ(file->duration_from_file(), 5213546);
}

TEST(Gab2Subtitle, ChunksAreBoundedByTheirSize) {
  // The lengths are passed apart from the data so that they can disagree with it. Both are written
  // as four bytes, lowest first, and the explicit literal sizes keep the embedded zero bytes.
  const auto chunk = [](uint32_t name_length, const QByteArray& name, uint32_t text_length, const QByteArray& text) {
    QByteArray c("GAB2\0\2\0", 7);
    for (int i = 0; i < 4; ++i) c.append(static_cast<char>(name_length >> (8 * i)));
    c += name;
    c += QByteArray("\4\0", 2);
    for (int i = 0; i < 4; ++i) c.append(static_cast<char>(text_length >> (8 * i)));
    return c + text;
  };
  const QByteArray name("e\0n\0\0\0", 6);
  const QByteArray srt = "1\n00:00:01,000 --> 00:00:02,000\nhi there\n";
  std::unique_ptr<TSubtitleFrameList> list;
  QByteArray c = chunk(6, name, static_cast<uint32_t>(srt.size()), srt);
  ASSERT_TRUE(LoadGab2SubtitleChunk(reinterpret_cast<const uint8_t*>(c.data()), c.size(), list));
  EXPECT_EQ(list->Count(), 1);
  // A length field promising more than is there reads what there is.
  c = chunk(6, name, 5000, srt);
  ASSERT_TRUE(LoadGab2SubtitleChunk(reinterpret_cast<const uint8_t*>(c.data()), c.size(), list));
  // A name length past the end is refused, however large.
  for (uint32_t n : {0xFFFFFFF0u, 0xFFFFFFFFu, 100u}) {
    // The two huge values would wrap a 32-bit sum: 0xFFFFFFF0 plus the 17 other bytes before the
    // text gives 1, which looks in range. The value 100 is simply longer than the 26-byte chunk.
    c = chunk(n, name, 3, "abc");
    EXPECT_FALSE(LoadGab2SubtitleChunk(reinterpret_cast<const uint8_t*>(c.data()), c.size(), list)) << n;
    // A refused chunk also clears the list that an earlier call left here.
    EXPECT_EQ(list, nullptr);
  }
  c = chunk(6, name, 3, "abc");
  // This breaks the GAB2 signature while all lengths stay right.
  c[3] = 'X';
  EXPECT_FALSE(LoadGab2SubtitleChunk(reinterpret_cast<const uint8_t*>(c.data()), c.size(), list));
}
