// Tarvex without a screen, given audio CDs and MP3 discs with sources that cannot be
// read, are cut short or damaged: no run ends with exit 0 and a disc that silently
// lacks what was asked for. Each bad file is named in the log with its reason, and the
// disc holds what the log says.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/log/MainLogLocation.h"
#include "platform/vrec/VirtualDrive.h"
#include "tests/support/RegisteredRecorder.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::test::RunTool;
using fenwix::test::ToolOptions;

constexpr int kRunBoundMs = 240000;

// The sources, made once: two 35 s tones (together long enough to be offered as an
// audio CD) and their broken relatives.
struct Corpus {
  fs::path dir = fenwix::test::MakeTempDir("corpus");
  fs::path wav = dir / "tone.wav", flac = dir / "tone.flac", mp3 = dir / "tone.mp3";

  Corpus() {
    for (const fs::path& f : {wav, flac, mp3})
      EXPECT_EQ(RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=35", "-ac", "2",
                         "-ar", "44100", f.string()})
                    .code,
                0);
    const std::string w = fenwix::test::ReadFile(wav), fl = fenwix::test::ReadFile(flac);
    fenwix::test::WriteFile(dir / "empty.wav", "");
    fenwix::test::WriteFile(dir / "empty.mp3", "");
    fenwix::test::WriteFile(dir / "header-only.wav", w.substr(0, 44));
    std::mt19937 random(7);
    std::string noise(100000, '\0');
    for (char& c : noise) c = char(random());
    fenwix::test::WriteFile(dir / "random.wav", noise);
    std::string zeroRate = w;
    zeroRate.replace(24, 4, std::string(4, '\0'));
    fenwix::test::WriteFile(dir / "zero-hz.wav", zeroRate);
    std::string manyChannels = w;
    manyChannels.replace(22, 2, "\xFF\xFF");
    fenwix::test::WriteFile(dir / "65535-channels.wav", manyChannels);
    fenwix::test::WriteFile(dir / "cut.flac", fl.substr(0, fl.size() / 4));
    std::string flipped = fl;
    for (int i = 0; i < 200; ++i) flipped[8000 + random() % (flipped.size() - 8000)] ^= char(1 << (random() % 8));
    fenwix::test::WriteFile(dir / "flipped.flac", flipped);
  }
  fs::path Copy(const fs::path& from, const fs::path& folder) const {
    fs::create_directories(folder);
    fs::copy_file(from.is_absolute() ? from : dir / from, folder / from.filename());
    return folder / from.filename();
  }
};

const Corpus& Sources() {
  static const Corpus corpus;
  return corpus;
}

// The newest session of the main log, up to the blank lines that end its block.
QString NewestSession() {
  const fs::path log = MainLogFileName().toStdString();
  const QString text = QString::fromUtf8(fs::exists(log) ? fenwix::test::ReadFile(log) : std::string());
  const qsizetype end = text.indexOf(QStringLiteral("\r\n \r\n"));
  return end < 0 ? text : text.left(end);
}

// The tracks written and closed; a blank disc has none.
int TrackCount(const std::string& drive) {
  const QString text = QString::fromStdString(fenwix::platform::vrec::DescribeVirtualDrive(drive));
  return int(text.count(QStringLiteral(", closed")));
}

struct Outcome {
  int code = -1, tracks = -1;
  QString log;
};

// One run on a fresh blank CD-R: the folder offered as an audio CD, or a list of the
// kind given (1 audio CD, 4 MP3 disc) naming the folder's files.
Outcome RunTarvex(const fs::path& folder, const std::string& extraAnswers, int listKind = 0) {
  static int n = 0;
  fenwix::test::RegisteredRecorder rec("audio" + std::to_string(++n), "cdrw", "cd-r");
  const fs::path work = fenwix::test::MakeTempDir("run");
  fs::permissions(work, fs::perms::owner_all);
  std::string answers = "Writer=" + std::string(1, rec.letter) + "\nEraseMedia=No\n" + extraAnswers;
  std::vector<std::string> args{FENWIX_TARVEX};
  if (listKind == 0) {
    answers += "Folder=" + folder.string() + "\nAudioCd=Yes\n";
  } else {
    std::string list = ";v5.0\n;type=" + std::to_string(listKind) + "\n;volumelabel=AUDIO\n";
    std::vector<fs::path> files(fs::directory_iterator(folder), fs::directory_iterator{});
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) list += f.string() + "\n";
    fenwix::test::WriteFile(work / "list.fxc", list);
    args.push_back("fl=" + (work / "list.fxc").string());
  }
  fenwix::test::WriteFile(work / "answers.txt", answers);
  args.push_back("-answers=" + (work / "answers.txt").string());
  const auto run = RunTool(args, ToolOptions().Env("QT_QPA_PLATFORM", "offscreen").MergeErr().TimeoutMs(kRunBoundMs));
  rec.Remove();
  EXPECT_TRUE(run.finished) << run.out;
  return {run.code, TrackCount(rec.folder), NewestSession()};
}

struct BadSource {
  const char* file;
  const char* logLine;  // with the file's path in place of %1
};

TEST(AudioSourceRefusal, AFolderWithABadSourceIsNotWrittenAndTheFileIsNamed) {
  const BadSource cases[] = {
      {"empty.wav", "Audio file \"%1\" cannot be read: the file is empty"},
      {"random.wav", "Audio file \"%1\" cannot be read: no media format takes it"},
      {"header-only.wav", "Audio file \"%1\" cannot be read: no media format takes it"},
      {"zero-hz.wav", "Audio file \"%1\" cannot be read: no media format takes it"},
      {"65535-channels.wav", "Audio file \"%1\" cannot be read: "},
      {"cut.flac", "Audio file \"%1\" does not decode whole: "},
      {"flipped.flac", "Audio file \"%1\" does not decode whole: "},
  };
  for (const BadSource& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path folder = fenwix::test::MakeTempDir("music");
    Sources().Copy(Sources().wav, folder);
    Sources().Copy(Sources().flac, folder);
    const fs::path bad = Sources().Copy(c.file, folder);
    const Outcome o = RunTarvex(folder, "");
    EXPECT_EQ(o.code, 2) << o.log.toStdString();
    EXPECT_EQ(o.tracks, 0) << "the disc stays blank";
    EXPECT_TRUE(o.log.contains(QString::fromLatin1(c.logLine).arg(QString::fromStdString(bad.string()))))
        << o.log.toStdString();
  }
}

TEST(AudioSourceRefusal, TheAnswerFileMayGoOnAndTheDiscIsAsTheLogSays) {
  const fs::path folder = fenwix::test::MakeTempDir("music");
  Sources().Copy(Sources().wav, folder);
  Sources().Copy(Sources().flac, folder);
  const fs::path unreadable = Sources().Copy("random.wav", folder);
  const fs::path cut = Sources().Copy("cut.flac", folder);
  const Outcome o = RunTarvex(folder, "UnreadableAudio=Yes\nAudioDecodeProblems=Yes\n");
  EXPECT_EQ(o.code, 0) << o.log.toStdString();
  EXPECT_EQ(o.tracks, 3);
  EXPECT_TRUE(o.log.contains(QStringLiteral("Audio file \"%1\" is left out of the disc, as asked")
                                 .arg(QString::fromStdString(unreadable.string()))))
      << o.log.toStdString();
  EXPECT_TRUE(o.log.contains(
      QStringLiteral("Audio file \"%1\" does not decode whole: ").arg(QString::fromStdString(cut.string()))))
      << o.log.toStdString();
  EXPECT_TRUE(o.log.contains(QStringLiteral("The tracks of the files named above are written as they were decoded")));
}

TEST(AudioSourceRefusal, ListsOfAudioCdsAndMp3Discs) {
  struct Case {
    const char* name;
    int kind;
    std::vector<fs::path> files;
    int code, tracks;
    const char* logLine;  // with the first file's path in place of %1
  };
  const Corpus& s = Sources();
  const Case cases[] = {
      {"audio CD with a random-bytes file",
       1,
       {"random.wav", s.wav, s.flac},
       2,
       0,
       "Audio file \"%1\" cannot be read: "},
      {"MP3 disc of WAV and FLAC files",
       4,
       {s.wav, s.flac, s.mp3},
       2,
       0,
       "File \"%1\" cannot go on an MP3 disc: it is not MPEG-1 Layer 3 audio"},
      {"MP3 disc with an empty MP3",
       4,
       {"empty.mp3", s.mp3},
       2,
       0,
       "Audio file \"%1\" cannot be read: the file is empty"},
      {"MP3 disc of MP3 files", 4, {s.mp3}, 0, 1, "Write completed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = fenwix::test::MakeTempDir("list");
    QString first;
    for (const fs::path& f : c.files) {
      const fs::path copy = s.Copy(f, folder);
      if (first.isEmpty()) first = QString::fromStdString(copy.string());
    }
    const Outcome o = RunTarvex(folder, "", c.kind);
    EXPECT_EQ(o.code, c.code) << o.log.toStdString();
    EXPECT_EQ(o.tracks, c.tracks);
    EXPECT_TRUE(o.log.contains(QString::fromLatin1(c.logLine).replace(QStringLiteral("%1"), first)))
        << o.log.toStdString();
  }
}

}  // namespace
