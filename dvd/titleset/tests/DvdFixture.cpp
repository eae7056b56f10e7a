#include "dvd/titleset/tests/DvdFixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QString>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/support/RunTool.h"

namespace dvdtest {

namespace {

std::string Run(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd = {},
                int timeoutMs = 120000) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  // dvdauthor takes the video system from VIDEO_FORMAT; the other programs ignore it.
  const auto r = fenwix::test::RunTool(
      argv, fenwix::test::ToolOptions().Folder(cwd).Env("VIDEO_FORMAT", "PAL").TimeoutMs(timeoutMs));
  if (!r.finished || r.code != 0) throw std::runtime_error(program + " failed: " + r.err);
  return r.out;
}

// One encoder thread: the stream, and so every sector count, is the same on any machine.
// The length is "-t" and seconds, or "-frames:v" and a frame count.
void Encode(const fs::path& dir, const std::string& source, const std::vector<std::string>& length,
            const std::string& bitrate, const std::string& out) {
  std::vector<std::string> args{"-v", "error", "-y", "-f", "lavfi", "-i", source};
  args.insert(args.end(), length.begin(), length.end());
  args.insert(args.end(),
              {"-target", "pal-dvd", "-threads", "1", "-s", "352x288", "-b:v", bitrate, "-g", "12", "-an", out});
  Run("ffmpeg", args, dir);
}

constexpr const char* kAuthoring = R"(<dvdauthor dest="out">
  <vmgm />
  <titleset>
    <menus><video format="pal" resolution="352x288"/>
      <pgc entry="root"><vob file="b.mpg"/><post>jump title 1;</post></pgc></menus>
    <titles><video format="pal" resolution="352x288"/>
      <pgc><vob file="a.mpg" chapters="0,0:02,0:04"/></pgc>
      <pgc><vob file="b.mpg"/></pgc></titles>
  </titleset>
  <titleset>
    <titles><video format="pal" resolution="352x288"/><pgc><vob file="b.mpg" chapters="0,0:01"/></pgc></titles>
  </titleset>
</dvdauthor>
)";

void Make(const fs::path& work) {
  fs::remove_all(work);
  fs::create_directories(work);
  Encode(work, "testsrc=size=352x288:rate=25", {"-t", "6"}, "300k", "a.mpg");
  Encode(work, "testsrc2=size=352x288:rate=25", {"-t", "3"}, "300k", "b.mpg");
  std::ofstream(work / "dvd.xml") << kAuthoring;
  Run("dvdauthor", {"-x", "dvd.xml"}, work);
}

}  // namespace

fs::path DvdAuthorFolder() {
  static const fs::path folder = [] {
    const fs::path root = FENWIX_DVD_FIXTURE_DIR;
    fs::create_directories(root);
    // Test processes run in parallel: one makes the fixture, the others wait for it.
    const int lock = ::open((root / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) throw std::runtime_error("cannot lock the fixture folder");
    const fs::path done = root / "done", work = root / "work";
    if (!fs::exists(done)) {
      Make(work);
      std::ofstream(done) << "1";
    }
    ::close(lock);
    return work / "out";
  }();
  return folder;
}

std::map<std::string, std::string> DvdreadFields(const fs::path& volume) {
  const auto r =
      fenwix::test::RunTool({FENWIX_DVDREAD_DUMP, volume.string()}, fenwix::test::ToolOptions().TimeoutMs(60000));
  std::map<std::string, std::string> fields;
  if (!r.finished || r.code != 0) return fields;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos && eq > 0) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

std::map<std::string, int64_t> IsoinfoLbas(const fs::path& image) {
  const auto r = fenwix::test::RunTool({"isoinfo", "-l", "-i", image.string()});
  std::map<std::string, int64_t> lbas;
  const QRegularExpression line(QStringLiteral(R"(\[\s*(\d+)\s+\d+\]\s+(\S+);1)"));
  for (auto it = line.globalMatch(QString::fromStdString(r.out)); it.hasNext();) {
    const auto m = it.next();
    lbas[m.captured(2).toStdString()] = m.captured(1).toLongLong();
  }
  return lbas;
}

std::string LsdvdOutput(const fs::path& volume) { return Run("lsdvd", {"-x", volume.string()}); }

fs::path LongTitleFolder(const fs::path& dir, int cells) {
  fs::create_directories(dir);
  // Noise keeps the encoder near its bit rate: about 61 MB a minute.
  const std::string source = "testsrc=size=352x288:rate=25,noise=alls=80:allf=t";
  Encode(dir, source, {"-frames:v", std::to_string(kLongCellFrames)}, "8000k", "clip.mpg");
  // 124 GOPs of 12 frames and a last one of a single frame: a small VOBU.
  Encode(dir, source, {"-frames:v", std::to_string(kShortCellFrames)}, "8000k", "short.mpg");
  // dvdauthor copies a file named twice in a title set only once: one name per cell.
  std::ofstream xml(dir / "long.xml");
  xml << R"(<dvdauthor dest="out"><vmgm /><titleset><titles><video format="pal" resolution="352x288"/><pgc>)";
  for (int i = 0; i < cells; ++i) {
    const std::string name = "cell" + std::to_string(i) + ".mpg";
    fs::create_symlink(i % 2 == 1 ? "short.mpg" : "clip.mpg", dir / name);
    xml << "<vob file=\"" << name << "\"/>";
  }
  xml << "</pgc></titles></titleset></dvdauthor>\n";
  xml.close();
  Run("dvdauthor", {"-x", "long.xml"}, dir, 900000);
  return dir / "out";
}

void CopyFolder(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

}  // namespace dvdtest
