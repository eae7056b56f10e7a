#include "dvd/titleset/tests/DvdFixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <fstream>
#include <stdexcept>

namespace dvdtest {

namespace {

std::string Run(const QString& program, const QStringList& args, const fs::path& cwd = {}) {
  QProcess p;
  if (!cwd.empty()) p.setWorkingDirectory(QString::fromStdString(cwd.string()));
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(program, args);
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    throw std::runtime_error(program.toStdString() + " failed: " + p.readAllStandardError().toStdString());
  return p.readAllStandardOutput().toStdString();
}

// One encoder thread: the stream, and so every sector count, is the same on any machine.
void Encode(const fs::path& dir, const char* source, int seconds, const char* out) {
  Run(QStringLiteral("ffmpeg"),
      {"-v", "error", "-y", "-f", "lavfi", "-i", QString::fromLatin1(source), "-t", QString::number(seconds),
       "-target", "pal-dvd", "-threads", "1", "-s", "352x288", "-b:v", "300k", "-g", "12", "-an", QString::fromLatin1(out)},
      dir);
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
  Encode(work, "testsrc=size=352x288:rate=25", 6, "a.mpg");
  Encode(work, "testsrc2=size=352x288:rate=25", 3, "b.mpg");
  std::ofstream(work / "dvd.xml") << kAuthoring;
  QProcess p;
  p.setWorkingDirectory(QString::fromStdString(work.string()));
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("PAL"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral("dvdauthor"), {"-x", "dvd.xml"});
  if (!p.waitForFinished(120000) || p.exitCode() != 0)
    throw std::runtime_error("dvdauthor failed: " + p.readAllStandardError().toStdString());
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
  QProcess p;
  p.start(QStringLiteral(FENWIX_DVDREAD_DUMP), {QString::fromStdString(volume.string())});
  std::map<std::string, std::string> fields;
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return fields;
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    const qsizetype eq = line.indexOf('=');
    if (eq > 0) fields[line.left(eq).toStdString()] = line.mid(eq + 1).toStdString();
  }
  return fields;
}

std::string LsdvdOutput(const fs::path& volume) {
  return Run(QStringLiteral("lsdvd"), {"-x", QString::fromStdString(volume.string())});
}

void CopyFolder(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

}  // namespace dvdtest
