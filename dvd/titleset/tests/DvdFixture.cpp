#include "dvd/titleset/tests/DvdFixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QString>
#include <cstdio>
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

namespace {

// A NAV pack: a pack header, the system header, then the PCI packet (private stream 2).
bool IsNavPack(std::ifstream& image, int64_t lba) {
  char s[2048] = {};
  image.clear();
  image.seekg(lba * 2048);
  if (!image.read(s, sizeof s)) return false;
  const auto at = [&](int ofs, unsigned char id) {
    return s[ofs] == 0 && s[ofs + 1] == 0 && s[ofs + 2] == 1 && static_cast<unsigned char>(s[ofs + 3]) == id;
  };
  return at(0, 0xBA) && at(14, 0xBB) && at(38, 0xBF);
}

// Formatted rather than "0" + to_string: GCC 12 at -O2 warns falsely (-Wrestrict) on that.
std::string TwoDigits(int n) {
  char digits[12];
  std::snprintf(digits, sizeof digits, "%02d", n);
  return digits;
}

}  // namespace

std::string DiscInconsistency(const fs::path& image) {
  const auto f = DvdreadFields(image);
  if (f.empty()) return "libdvdread cannot open the video manager";
  const auto lba = IsoinfoLbas(image);
  const auto number = [&](const std::string& key) -> int64_t {
    const auto it = f.find(key);
    return it == f.end() ? -1 : std::stoll(it->second);
  };
  const auto file = [&](const std::string& name) -> int64_t {
    const auto it = lba.find(name);
    return it == lba.end() ? -1 : it->second;
  };
  const int64_t vmg = file("VIDEO_TS.IFO");
  if (vmg < 0) return "no VIDEO_TS.IFO in the image";
  const int sets = static_cast<int>(number("vmg.title_sets"));
  for (int j = 0; j < number("vmg.titles"); ++j) {
    const std::string t = "vmg.t" + std::to_string(j);
    const int64_t vts = number(t + ".vts");
    if (vts < 1 || vts > sets) return t + " lies in no title set";
    if (number(t + ".start") != file("VTS_" + TwoDigits(int(vts)) + "_0.IFO") - vmg)
      return t + " starts elsewhere than its title set's IFO";
    const int64_t ttn = number(t + ".ttn");
    if (ttn < 1 || ttn > number("vts" + std::to_string(vts) + ".ptt.titles"))
      return t + " is missing from its title set";
  }
  std::ifstream in(image, std::ios::binary);
  for (int n = 1; n <= sets; ++n) {
    const std::string v = "vts" + std::to_string(n), name = "VTS_" + TwoDigits(n);
    const int64_t ifo = file(name + "_0.IFO");
    if (number(v + ".last_sector") < 0) return "libdvdread cannot open " + name + "_0.IFO";
    if (ifo < 0) return name + "_0.IFO is missing";
    if (file(name + "_0.BUP") - ifo != number(v + ".last_sector") - number(v + ".ifo_last_sector"))
      return name + "_0.BUP lies elsewhere than its IFO says";
    const int64_t titles = file(name + "_1.VOB");
    if (titles < 0 || number(v + ".title_vobs") != titles - ifo) return name + "'s title VOBs lie elsewhere";
    const int64_t menu = file(name + "_0.VOB");
    if (menu >= 0 && number(v + ".menu_vobs") != menu - ifo) return name + "'s menu VOB lies elsewhere";
    // Every chapter names a chain and a program of it, as a player follows them.
    for (auto it = f.lower_bound(v + ".ptt"); it != f.end() && it->first.rfind(v + ".ptt", 0) == 0; ++it) {
      const size_t slash = it->second.find('/');
      if (slash == std::string::npos) continue;
      const int64_t pgcn = std::stoll(it->second.substr(0, slash)), pgn = std::stoll(it->second.substr(slash + 1));
      if (pgcn < 1 || pgcn > number(v + ".pgcs") || pgn < 1 ||
          pgn > number(v + ".pgc" + std::to_string(pgcn - 1) + ".programs"))
        return it->first + " points to no program";
    }
    for (int p = 0; p < number(v + ".pgcs"); ++p)
      for (int c = 0; c < number(v + ".pgc" + std::to_string(p) + ".cells"); ++c) {
        const std::string cell = v + ".pgc" + std::to_string(p) + ".cell" + std::to_string(c);
        if (!IsNavPack(in, titles + number(cell + ".first"))) return cell + " starts on no NAV pack";
      }
  }
  return {};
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
