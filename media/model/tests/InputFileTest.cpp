// Input files: durations, information texts, stream counts, copies, their stream
// class and their member files.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "dvd/subtitlestyle/TypeSettingList.h"
#include "foundation/streams/FileCluster.h"
#include "media/model/InputFiles.h"

namespace {

// The file owns the new stream; the pointer holds only as long as the stream stays in its list.
Tinput_stream* AddStream(Tinput_file& file, AVMediaType type) {
  Tinput_stream* s = file.streams().Add();
  s->Setst_stream_type(type);
  return s;
}

}  // namespace

TEST(InputFile, UserDurationFallsBackToTheFilesForZeroAndNegative) {
  Tinput_file file;
  file.Setduration_from_file(90'000'000);
  // Zero, a negative number and NO_TIME all count as no user value, so the getter answers with the
  // file's 90 seconds each time.
  for (int64_t user : {int64_t{0}, int64_t{-5}, NO_TIME}) {
    file.Setduration_from_user(user);
    EXPECT_EQ(file.duration_from_user(), 90'000'000) << user;
  }
  file.Setduration_from_user(60'000'000);
  EXPECT_EQ(file.duration_from_user(), 60'000'000);
  // Durations are in microseconds and dtDuration is in days: 60'000'000 is 60 seconds, or 60 /
  // 86400 of a day.
  EXPECT_DOUBLE_EQ(file.dtDuration(), 60.0 / 86'400);
}

TEST(InputFile, InformationTexts) {
  Tinput_file file;
  file.Setfile_type("mpeg");
  // This is 1 hour, 2 minutes and 3.456789 seconds; the expected 01:02:03.456 shows that digits
  // past the milliseconds are cut off, not rounded.
  file.Setduration_from_file(3'723'456'789);
  // Expected as 119.90, so this text is not the plain two-decimal form of the value.
  file.Setframe_rate(119.88);
  file.Setaspect_ratio(16.0 / 9.0);
  file.TypeSettings().Add();
  Tinput_stream* s = AddStream(file, AVMEDIA_TYPE_AUDIO);
  // Text 100 adds the first stream's two values: 250000 - 40000 is 210000 microseconds, shown as
  // 210 milliseconds. 101 is the second stream, with both left unset, and 102 has no stream, hence
  // the empty text.
  s->SetPts_Offset(250'000);
  s->Setdelay(-40'000);
  AddStream(file, AVMEDIA_TYPE_VIDEO);
  struct Case {
    int kind;
    QString text;
  };
  for (const Case& c :
       {Case{0, "mpeg"}, Case{1, "119.90"}, Case{2, "01:02:03.456"}, Case{3, "1.78 (16:9)"}, Case{4, "1"}, Case{5, "2"},
        Case{100, "210"}, Case{101, "0"}, Case{102, ""}, Case{6, ""}, Case{150, ""}}) {
    EXPECT_EQ(file.GetInfoText(c.kind), c.text) << c.kind;
  }
  // Fractions as FFmpeg's av_d2q(ratio, 30) gives them.
  for (auto [ratio, text] : {std::pair{4.0 / 3.0, "1.33 (4:3)"}, {2.35, "2.35 (26:11)"}, {1.85, "1.85 (24:13)"}}) {
    file.Setaspect_ratio(ratio);
    EXPECT_EQ(file.GetInfoText(3), text) << ratio;
  }
}

TEST(InputFile, InformationLineCountsByKind) {
  Tinput_file file;
  AddStream(file, AVMEDIA_TYPE_VIDEO);
  AddStream(file, AVMEDIA_TYPE_AUDIO);
  // The two streams stay the same throughout, so the differing counts come from the file type
  // alone.
  for (auto [type, count] : {std::pair{AVF_AUDIOVIDEO, 8}, {AVF_VIDEO, 8}, {AVF_AUDIO, 5}, {AVF_SUBTITLE, 6}}) {
    file.Setav_file_type(type);
    EXPECT_EQ(file.Stream_info_count(), count) << type;
  }
}

TEST(InputFile, StreamCountsAndUse) {
  Tinput_file file;
  EXPECT_TRUE(file.Unused());
  EXPECT_TRUE(file.Active());
  EXPECT_EQ(file.base_stream(0), nullptr);
  Tinput_stream* video = AddStream(file, AVMEDIA_TYPE_VIDEO);
  AddStream(file, AVMEDIA_TYPE_AUDIO);
  AddStream(file, AVMEDIA_TYPE_AUDIO);
  AddStream(file, AVMEDIA_TYPE_SUBTITLE);
  EXPECT_EQ(file.base_stream_count(), 4);
  EXPECT_EQ(file.video_stream_count(), 1);
  EXPECT_EQ(file.audio_stream_count(), 2);
  EXPECT_FALSE(file.has_interlaced_video());
  video->SetInterlaced(true);
  EXPECT_TRUE(file.has_interlaced_video());
  EXPECT_TRUE(file.Unused());  // no stream has a destination yet
  video->Setdest_stream_index(1);
  EXPECT_FALSE(file.Unused());
  // The null entry put in first shows that the call appends: it returns the 4 streams added, and
  // the vector ends with 5 entries.
  std::vector<TBase_stream*> all{nullptr};
  EXPECT_EQ(file.list_all_streams(all), 4);
  EXPECT_EQ(all.size(), 5u);
}

TEST(InputFile, AssignCopiesFileAndStreamsDeeply) {
  Tinput_files files(nullptr);
  auto* source = static_cast<Tinput_file*>(files.Add());
  source->Setfile_name("/media/a.vob");
  source->SetQueue_ID(2);
  source->SetQueue_Pos(3);
  source->Setduration_from_user(7);
  source->Setframe_rate(25);
  source->Setstart_Pts(1000);
  source->TypeSettings().Add();
  source->File_Cluster().AddFileAtom("/media/a.vob");
  Tinput_stream* s = AddStream(*source, AVMEDIA_TYPE_VIDEO);
  s->SetWidth(720);
  s->Setlanguage("ger");

  Tinput_file copy;
  copy.Assign(*source);
  EXPECT_EQ(copy.file_name(), "/media/a.vob");
  EXPECT_EQ(copy.Queue_ID(), 2);
  EXPECT_EQ(copy.Queue_Pos(), 3);
  EXPECT_EQ(copy.duration_from_user(), 7);
  EXPECT_EQ(copy.frame_rate(), 25);
  EXPECT_EQ(copy.start_Pts(), 1000);
  EXPECT_EQ(copy.TypeSettings().Count(), 1);
  EXPECT_EQ(copy.File_Cluster().Count(), 1);
  ASSERT_EQ(copy.streams().Count(), 1);
  // A deep copy means another object with the same stream_uid, whose container is the copy and not
  // the source.
  EXPECT_NE(copy.streams().Items(0), s);
  EXPECT_EQ(copy.streams().Items(0)->stream_uid(), s->stream_uid());
  EXPECT_EQ(copy.streams().Items(0)->Width(), 720);
  EXPECT_EQ(copy.streams().Items(0)->container(), &copy);

  // A whole collection copies the same way.
  Tinput_files other(nullptr);
  other.Assign(files);
  ASSERT_EQ(other.Count(), 1);
  EXPECT_EQ(other.Files(0)->streams().Items(0)->language(), "ger");
}

namespace {

// Adds nothing; its type alone matters, as the mark that dynamic_cast looks for.
class TTaggedStream : public Tinput_stream {
 public:
  using Tinput_stream::Tinput_stream;
};

class TTaggedFile : public Tinput_file {
 public:
  using Tinput_file::Tinput_file;
  // Has to be reached when a stream is added, once the file is fully constructed; a call from the
  // base constructor would not get this override.
  std::unique_ptr<Tinput_stream> NewStreamItem(TCollection& Streams) override {
    return std::make_unique<TTaggedStream>(&Streams);
  }
};

}  // namespace

TEST(InputFile, StreamsAreOfTheClassTheFileNames) {
  TTaggedFile file;
  EXPECT_NE(dynamic_cast<TTaggedStream*>(file.streams().Add()), nullptr);
  // The copy is a TTaggedFile as well, since the receiving file's own NewStreamItem makes its
  // streams.
  TTaggedFile copy;
  copy.Assign(file);
  EXPECT_NE(dynamic_cast<TTaggedStream*>(copy.streams().Items(0)), nullptr);
}

TEST(InputFile, BadMemberFileIsTheOneWhoseSizeChanged) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString a = dir.filePath("a.vob"), b = dir.filePath("b.vob");
  for (const QString& name : {a, b}) {
    // Closed at the end of each pass, so all 2048 bytes are written out before the file joins the
    // cluster.
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2048, 'x'));
  }
  Tinput_files files(nullptr);
  Tinput_file* file = files.Files(files.Add()->Index());
  file->File_Cluster().AddFileAtom(a);
  file->File_Cluster().AddFileAtom(b);
  EXPECT_EQ(file->find_bad_file(), nullptr);
  EXPECT_EQ(files.find_bad_file(), nullptr);
  {
    // b grows from 2048 to 2052 bytes; the inner block closes the file so that the checks see the
    // new size.
    QFile f(b);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("more");
  }
  // Atom 1 is b, added second; the collection must report the same atom as the file itself does.
  EXPECT_EQ(file->find_bad_file(), file->File_Cluster().GetAtom(1));
  EXPECT_EQ(files.find_bad_file(), file->File_Cluster().GetAtom(1));
}
