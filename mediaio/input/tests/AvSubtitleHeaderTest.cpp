// Subtitle streams in Matroska carry their script or index header as codec private data:
// the input file sizes the stream from it, takes the script's styles and the palette.
#include <gtest/gtest.h>

#include <fstream>

#include "subtitles/subtitlefile/SubPalette.h"
#include "dvd/subtitlestyle/TypeSettingList.h"
#include "mediaio/input/tests/InputFileTestSupport.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace fenwix::test;

namespace {

// Remuxed by ffmpeg into a Matroska file of subtitles alone.
fs::path ToMatroska(const fs::path& source) {
  // The extension is replaced on a copy, so the Matroska file lands beside its source: v.idx gives
  // v.mkv in the same folder.
  fs::path mkv = fs::path(source).replace_extension(".mkv");
  // Stream copy hands the subtitle header on without re-encoding it, so the sizes, styles and
  // colours checked later are those the test wrote. A failed run is only an EXPECT, because ASSERT
  // cannot be used in a function that returns a value; the caller's check of open() then ends the
  // test.
  const auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-i", source.string(), "-c:s", "copy", mkv.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  return mkv;
}

// A VobSub pair with one tiny sub-picture unit at 1.04 s: one program-stream pack,
// padded to 2048 bytes.
void WriteVobSub(const fs::path& idx) {
  // The timestamp equals the PTS written into the pack below, and filepos 0 points at that pack,
  // the first and only one in the .sub file. The stream is a temporary, so the index is flushed
  // and closed before ffmpeg reads it.
  std::ofstream(idx) << "# VobSub index file, v7 (do not modify this line!)\n"
                        "size: 720x480\n"
                        "palette: 000000, ffffff, ff0000, 00ff00, 0000ff, ffff00, ff00ff, 00ffff, 808080, 404040, "
                        "c0c0c0, 800000, 008000, 000080, 808000, 800080\n"
                        "langidx: 0\nid: en, index: 0\ntimestamp: 00:00:01:040, filepos: 000000000\n";
  // The unit starts with its own size, 0x000a = 10 bytes, then the offset of its control sequence,
  // 4. That sequence names offset 4 as its successor, which is itself and so marks the last one;
  // 0x01 starts the display and 0xff ends the commands.
  const uint8_t unit[] = {0x00, 0x0a, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x01, 0xff};
  const uint32_t pts = 90 * 1040;
  std::vector<uint8_t> pack = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8};
  // Counts what follows the length field: 3 flag and header-length bytes, 5 PTS bytes, 1 substream
  // byte and the 10 bytes of the unit, 19 in all. A change to the unit carries through by itself
  // as long as the sum fits the single byte written below.
  const int pes_length = 3 + 5 + 1 + static_cast<int>(sizeof unit);
  // The PTS is split into 3, 15 and 15 bits, each group closed by a marker bit of 1. For 93600 the
  // five bytes are 21 00 05 DB 41. The last byte, 0x20, is the number of the first subtitle
  // substream.
  pack.insert(pack.end(), {0, 0, 1, 0xBD, 0, static_cast<uint8_t>(pes_length), 0x81, 0x80, 5,
                           static_cast<uint8_t>(0x21 | (pts >> 29 & 0x0E)), static_cast<uint8_t>(pts >> 22),
                           static_cast<uint8_t>(0x01 | (pts >> 14 & 0xFE)), static_cast<uint8_t>(pts >> 7),
                           static_cast<uint8_t>(0x01 | (pts << 1 & 0xFE)), 0x20});
  pack.insert(pack.end(), std::begin(unit), std::end(unit));
  // The 6 bytes taken off are the padding packet's own start code and length. With 39 bytes in the
  // pack so far, pad is 2048 - 39 - 6 = 2003, exactly what the resize below fills with 0xFF.
  const int pad = 2048 - static_cast<int>(pack.size()) - 6;
  pack.insert(pack.end(), {0, 0, 1, 0xBE, static_cast<uint8_t>(pad >> 8), static_cast<uint8_t>(pad)});
  pack.resize(2048, 0xFF);
  std::ofstream(fs::path(idx).replace_extension(".sub"), std::ios::binary)
      .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
}

class AvSubtitleHeader : public testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test opens a file without the
  // components.
  void SetUp() override { ASSERT_TRUE(MediaReady()); }
};

// Returns the first match in stream order, or null when the file has no subtitle stream, so
// callers assert the pointer before using it.
TAV_Input_Stream* FirstSubtitleStream(TAv_input_file& file) {
  for (int i = 0; i < file.av_stream_count(); ++i)
    if (file.av_stream(i)->st_stream_type() == AVMEDIA_TYPE_SUBTITLE) return file.av_stream(i);
  return nullptr;
}

}  // namespace

TEST_F(AvSubtitleHeader, SubStationScriptSizesTheStreamAndAddsItsStyles) {
  const fs::path ass = MakeTempDir("ass-header") / "styled.ass";
  std::ofstream(ass) << "[Script Info]\nScriptType: v4.00+\nPlayResX: 1280\nPlayResY: 720\n\n"
                        "[V4+ Styles]\n"
                        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
                        "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
                        "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
                        "Style: Yellow,Arial,40,&H0000FFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,"
                        "0,2,10,10,10,1\n\n"
                        "[Events]\n"
                        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                        "Dialogue: 0,0:00:00.10,0:00:00.40,Yellow,,0,0,0,,Hello\n";
  auto file = InputFileFor(ToMatroska(ass));
  ASSERT_TRUE(file->open()) << file->error_text().toStdString();
  const TAV_Input_Stream* s = FirstSubtitleStream(*file);
  ASSERT_TRUE(s);
  // These are PlayResX and PlayResY of the script; a subtitle stream has no coded picture to take
  // a size from.
  EXPECT_EQ(s->Width(), 1280);
  EXPECT_EQ(s->Height(), 720);
  EXPECT_TRUE(file->TypeSettings().FindByName(QStringLiteral("Yellow")));
}

TEST_F(AvSubtitleHeader, VobSubIndexGivesTheFrameSizeAndThePalette) {
  const fs::path idx = MakeTempDir("vobsub-header") / "v.idx";
  WriteVobSub(idx);
  auto file = InputFileFor(ToMatroska(idx));
  ASSERT_TRUE(file->open()) << file->error_text().toStdString();
  const TAV_Input_Stream* s = FirstSubtitleStream(*file);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Width(), 720);
  EXPECT_EQ(s->Height(), 480);
  const TSub_Palette& palette = file->subtitle_palette();
  ASSERT_EQ(palette.color_used(), 16);
  // The first eight colours of the index, in its order. Pure red and pure blue are both among
  // them, so swapped channels would show. The comparison masks off the top byte and leaves it
  // unchecked.
  const TColor32 expected[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(palette.GetColor(i) & 0xFFFFFF, expected[i]) << i;
}
