// The VobSub reader: index lines, raw palettes, and sub-picture units gathered from the
// program-stream packs of their substream, checked against FFmpeg's vobsub demuxer.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "subtitles/subtitlefile/IdxContent.h"
#include "subtitles/subtitlefile/SubIdxSubtitleFile.h"
#include "subtitles/subtitlefile/SubIdxSubtitleFrame.h"
#include "subtitles/subtitlefile/SubtitleCollection.h"
#include "subtitles/subtitlefile/SubtitleFileClasses.h"
#include "dvd/subtitlestyle/TypeSettingList.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/AvPackets.h"
#include "subtitles/subtitle/tests/VobPack.h"
#include "tests/support/RunTool.h"

namespace {

// A unit of n bytes whose first two bytes are its size.
QByteArray Unit(int n, char fill) {
  QByteArray u(n, fill);
  // High byte first: 5000 is 0x1388, stored as 0x13 0x88. The reader learns from it how much to
  // gather.
  u[0] = static_cast<char>(n >> 8);
  u[1] = static_cast<char>(n);
  return u;
}

// 2048 - 14 - 9 - 1 = 2024: the pack header, the PES header and the substream byte go off. A PTS
// takes 5 more, so a pack with one holds kRoom - 5 = 2019.
constexpr int kRoom = kVobPack - 14 - 9 - 1;  // payload of a pack without PTS

struct VobSub {
  QTemporaryDir dir;
  QString idx, sub, clean_idx;
  QByteArray units[2];
  VobSub() {
    RegisterSubtitleFileClasses();
    units[0] = Unit(5000, 'a');  // three packs, a pack of another language between
    units[1] = Unit(700, 'b');
    QByteArray s;
    // 5000 = 2019 + 2024 + 957. Time stamps tick at 90 kHz, hence 90 for a millisecond.
    s += Pack(0x20, units[0].left(kRoom - 5), int64_t{90} * 1040);
    s += Pack(0x21, Unit(100, 'x'), int64_t{90} * 1500);
    s += Pack(0x20, units[0].mid(kRoom - 5, kRoom));
    s += Pack(0x20, units[0].mid(2 * kRoom - 5));
    s += Pack(0x20, units[1], int64_t{90} * 2540);
    sub = Write("v.sub", s);
    Write("f.sub", s);
    // filepos is hexadecimal and a pack is 0x800 bytes: the second English unit is in the fifth
    // pack, 4 * 0x800 = 0x2000, the German one in the second.
    idx = Write("v.idx",
                "# VobSub index file, v7 (do not modify this line!)\n"
                "size: 720x576\norg: 0, 0\nscale: 100%, 100%\nalpha: 50%\nsmooth: OFF\nfadein/out: 50, 60\n"
                "palette: 000000, ffffff, ff0000, 00ff00, 0000ff, ffff00, ff00ff, 00ffff, 808080, 404040, c0c0c0, "
                "800000, 008000, 000080, 808000, 800080\n"
                "custom colors: ON, tridx: 1000, colors: 000000, 444444, 888888, cccccc\n"
                "timestamp: 00:00:00:500, filepos: 000000000\n"  // before any language: ignored
                "langidx: 0\nid: en, index: 0\n"
                "timestamp: 00:00:01:040, filepos: 000000000\n"
                "timestamp: 00:00:02:540, filepos: 000002000\n"
                "id: de, index: 1\n"
                "timestamp: 00:00:01:500, filepos: 000000800\n");
    // FFmpeg refuses a timestamp before the first language: the same without it.
    QFile in(idx);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    clean_idx = Write("f.idx", in.readAll().replace("timestamp: 00:00:00:500, filepos: 000000000\n", ""));
  }
  // f closes when Write returns, so the bytes are on disk for whoever opens the path. Tests may
  // add files to this directory but must not reuse the names v and f.
  QString Write(const char* name, const QByteArray& bytes) {
    QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
};

VobSub& VobSubFiles() {
  static VobSub files;
  return files;
}

}  // namespace

TEST(VobSubReader, IndexSettingsStreamsAndUnits) {
  ASSERT_TRUE(LoadAvLibraries(false));
  TSubtitleFrameList list;
  auto loaded = TSubtitleCollection::Get_Instance(VobSubFiles().idx, "", nullptr, &list, 0);
  ASSERT_NE(loaded, nullptr);
  auto* file = dynamic_cast<TSubIdxSubtitleFile*>(loaded.get());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->PlayResX(), 720);
  // 50% of 255 is 127.5, rounded up.
  EXPECT_EQ(file->Alpha(), 128);
  EXPECT_FALSE(file->Smooth());
  EXPECT_EQ(file->FadeOutMs(), 60);
  EXPECT_EQ(file->ScaleX(), 100);
  EXPECT_EQ(file->ScaleY(), 100);
  EXPECT_TRUE(file->Custom_Colors());
  EXPECT_EQ(file->Transport_idx(), (std::array<uint8_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(file->Colors()[1].R, 0x44);
  EXPECT_EQ(file->Colors()[3].A, 255);
  ASSERT_TRUE(file->Have_Palette());
  EXPECT_EQ(file->Internal_Palette().GetColor(2), 0xFFFF0000u);
  ASSERT_EQ(file->Streams().Count(), 2);
  EXPECT_EQ(file->Streams().Items(0)->language(), "eng");
  EXPECT_EQ(file->Streams().Items(1)->language(), "deu");
  EXPECT_EQ(file->Streams().Items(0)->st_codec_id(), AV_CODEC_ID_DVD_SUBTITLE);
  EXPECT_EQ(file->Streams().Items(0)->num_entries(), 2);
  ASSERT_EQ(list.Count(), 3);
  // The German unit of 1500 ms stands between the English ones of 1040 and 2540, though the index
  // names it last; Items(1) below counts on this time order.
  list.Init();
  const auto* first = dynamic_cast<TSubIdxSubtitleFrame*>(list.Items(0));
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->Datasize(), 5000);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(first->Data()), 5000), VobSubFiles().units[0]);
  EXPECT_EQ(list.Items(1)->Source_Index, 1);
  // The packet takes the unit over.
  AVPacket* pkt = Avcodec().av_packet_alloc();
  // The bytes have to be compared before this call: it hands the unit to the packet and leaves
  // Data() null, and av_packet_free then releases it.
  ASSERT_EQ(list.build_avpacket(pkt, true, file->Internal_Palette()), 5000);
  EXPECT_EQ(pkt->pts, 1040 * 90);
  EXPECT_EQ(pkt->pos, 0);
  EXPECT_EQ(first->Data(), nullptr);
  Avcodec().av_packet_free(&pkt);
}

TEST(VobSubReader, PacketsAsFfprobeListsThem) {
  ASSERT_TRUE(LoadAvLibraries(false));
  // compact=p=0 prints one line for a section without the section's name, so packet lines begin
  // with stream_index. The stream lines give the languages checked at the end.
  const auto r = fenwix::test::RunTool({"ffprobe", "-v", "error", "-show_packets", "-of", "compact=p=0",
                                        "-show_entries", "packet=stream_index,pts,pos,size:stream_tags=language",
                                        "-show_streams", VobSubFiles().clean_idx.toStdString()});
  ASSERT_EQ(r.code, 0) << r.err;
  QStringList theirs;
  for (const QString& line : QString::fromStdString(r.out).split('\n', Qt::SkipEmptyParts))
    if (line.startsWith("stream_index")) theirs << line;
  theirs.sort();
  // FFmpeg ends a unit at the pack of the other language that cuts it; we read it whole
  // from the packs of its substream, as the unit's own size says.
  ASSERT_EQ(theirs.size(), 3);
  EXPECT_EQ(theirs[0], QString("stream_index=0|pts=1040|size=%1|pos=0").arg(kRoom - 5));
  // Only this line is replaced; that ffprobe reported 2019 bytes for it was just checked.
  theirs[0] = "stream_index=0|pts=1040|size=5000|pos=0";
  TSubtitleFrameList list;
  auto file = TSubtitleCollection::Get_Instance(VobSubFiles().clean_idx, "", nullptr, &list, 0);
  ASSERT_NE(file, nullptr);
  QStringList ours;
  for (int i = 0; i < list.Count(); ++i) {
    const auto* f = dynamic_cast<const TSubIdxSubtitleFrame*>(list.Items(i));
    // The fields stand in the order ffprobe prints them, since whole lines are compared; pts is in
    // milliseconds and pos decimal.
    ours << QString("stream_index=%1|pts=%2|size=%3|pos=%4")
                .arg(f->Source_Index)
                .arg(f->FromMs)
                .arg(f->Datasize())
                .arg(f->FFilePos);
  }
  ours.sort();
  EXPECT_EQ(ours, theirs);
  EXPECT_TRUE(QString::fromStdString(r.out).contains("tag:language=en"));
  EXPECT_TRUE(QString::fromStdString(r.out).contains("tag:language=de"));
}

TEST(VobSubReader, BrokenPacksAndShortListsAreRefused) {
  ASSERT_TRUE(LoadAvLibraries(false));
  // The unit announces 3000 bytes, but 2019 are there and 981 are missing.
  QByteArray sub = Pack(0x20, Unit(3000, 'c').left(kRoom - 5), int64_t{90} * 1000);  // the rest never comes
  QByteArray bad = Pack(0x20, Unit(100, 'd'), int64_t{90} * 2000);
  bad[3] = '\xBB';  // not a pack
  sub += bad;
  QByteArray lying = Pack(0x20, Unit(100, 'e'), int64_t{90} * 3000);
  // The PES length follows the 14 bytes of pack header and 4 of start code; FF FF reads as 65535.
  lying[14 + 4] = '\xFF';  // a PES length past the pack
  lying[14 + 5] = '\xFF';
  sub += lying;
  VobSubFiles().Write("b.sub", sub);
  // The time lines in order: a short unit, a broken pack, a wrong length, a position past the end
  // of the file, an unreadable time. The palette has two colours where sixteen are needed, so none
  // is kept.
  const QString idx = VobSubFiles().Write("b.idx",
                                          "# VobSub index file, v7 (do not modify this line!)\n"
                                          "palette: 000000, ffffff\nid: en, index: 0\n"
                                          "timestamp: 00:00:01:000, filepos: 000000000\n"
                                          "timestamp: 00:00:02:000, filepos: 000000800\n"
                                          "timestamp: 00:00:03:000, filepos: 000001000\n"
                                          "timestamp: 00:00:04:000, filepos: 0FFFFFFFF\n"
                                          "timestamp: 00:00:xx:000, filepos: 000001000\n");
  TSubtitleFrameList list;
  TSubIdxSubtitleFile file(nullptr, &list);
  file.Setfile_name(idx);
  ASSERT_TRUE(file.Load(0));
  EXPECT_FALSE(file.Have_Palette());
  // The first unit takes its missing bytes from the next pack of its substream that is
  // a pack; the lying pack is read up to the pack's end only.
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0)->FromMs, 1000);
  EXPECT_EQ(list.Items(1)->FromMs, 3000);
  EXPECT_EQ(dynamic_cast<TSubIdxSubtitleFrame*>(list.Items(1))->Datasize(), 100);
  // An index line with a readable time counts even if its unit is refused: 4 entries but 2 frames.
  // The xx line does not count.
  EXPECT_EQ(file.Streams().Items(0)->num_entries(), 4);
  // 3600000 + 120000 + 3000 + 4; the text from the comma on does not disturb the time.
  EXPECT_EQ(ParseIdxTime("01:02:03:004, filepos: 0"), 3723004);
  EXPECT_EQ(ParseIdxTime("x"), -1);
}

TEST(VobSubReader, SixtyFourBytesInMemoryAreARawPalette) {
  // A palette alone needs neither a frame list nor a file name.
  TSubIdxSubtitleFile file(nullptr, nullptr);
  QByteArray raw;
  // Sixteen entries of four bytes. The second byte is the brightness, 0xEB for white and 0x10 for
  // black; 0x80 twice means no colour.
  for (int i = 0; i < 16; ++i) raw += QByteArray::fromHex(i == 1 ? "00eb8080" : "00108080");
  file.Memory_Stream() = raw;
  ASSERT_TRUE(file.Load(0));
  EXPECT_TRUE(file.Have_Palette());
  EXPECT_EQ(file.Internal_Palette().GetColor(1) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(file.Internal_Palette().GetColor(0) & 0xFFFFFF, 0u);
}

TEST(IdxContent, SettingsFromMemory) {
  const auto decode = [](TIdx_Content& c, const QByteArray& text) {
    return c.decode(reinterpret_cast<const uint8_t*>(text.constData()), static_cast<int>(text.size()));
  };
  QByteArray palette = "palette: ";
  for (int i = 0; i < 16; ++i) palette += (i ? ", " : "") + QByteArray(i == 2 ? "ff8000" : "101010");
  TIdx_Content c;
  ASSERT_TRUE(decode(c, "# VobSub\nsize: 720x480\norg: 10, 20\nalpha: 100%\n" + palette + "\n"));
  EXPECT_EQ(c.width(), 720);
  EXPECT_EQ(c.height(), 480);
  EXPECT_EQ(c.org_y(), 20);
  EXPECT_FLOAT_EQ(c.alpha(), 1.0f);
  EXPECT_EQ(c.Palette()[2].R, 0xFF);
  EXPECT_EQ(c.Palette()[2].G, 0x80);
  EXPECT_EQ(c.Palette()[2].A, 255);
  QByteArray short_palette = palette.left(palette.lastIndexOf(','));  // 15 colours
  TIdx_Content s;
  // Fifteen colours make decode answer false, yet the size read before them stays.
  EXPECT_FALSE(decode(s, "size: 720x576\n" + short_palette + "\n"));
  EXPECT_EQ(s.width(), 720);
  TIdx_Content on;
  // Case and a blank at the end do not matter, but the word has to match whole: onward is not on.
  EXPECT_TRUE(decode(on, "forced subs: ON\nsmooth: off \n"));
  EXPECT_TRUE(on.forced_subs());
  EXPECT_FALSE(on.smooth());
  EXPECT_FALSE(decode(on, "smooth: onward   \n"));
  EXPECT_FALSE(decode(on, "size: 720"));  // too short for the key
  EXPECT_FALSE(on.decode(nullptr, 0));
}
