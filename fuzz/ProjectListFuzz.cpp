#include "fuzz/ProjectListFuzz.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <memory>

#include "apps/manager/project/FenwixProject.h"
#include "foundation/settings/FenwixSettings.h"

namespace {

constexpr char kPlacePrefix[] = "fenwix-fuzz-";

// The folders of fuzzing processes that were killed (a crash or a timeout ends one
// without its destructors): "fenwix-fuzz-PID-XXXXXX" of a process no longer running.
void RemoveStalePlaces() {
  QDir temp(QDir::tempPath());
  const QString prefix = QLatin1String(kPlacePrefix);
  for (const QString& name : temp.entryList({prefix + QStringLiteral("*-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const qint64 pid = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&number);
    if (number && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
      QDir(temp.filePath(name)).removeRecursively();
  }
}

// A private folder for the list files and the registry, made once per process and
// removed at its end (or by the next process, when this one is killed).
struct TFuzzPlace {
  TFuzzPlace() {
    RemoveStalePlaces();
    QByteArray templ =
        QDir::tempPath().toLocal8Bit() + "/" + kPlacePrefix + QByteArray::number(qint64(::getpid())) + "-XXXXXX";
    if (::mkdtemp(templ.data())) dir = QString::fromLocal8Bit(templ);
    ::setenv("FENWIX_HOME", QFile::encodeName(dir + "/home").constData(), 1);
    ::setenv("FENWIX_MACHINE", QFile::encodeName(dir + "/machine").constData(), 1);
    settings = std::make_unique<TFenwixSettings>(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  }
  ~TFuzzPlace() {
    settings.reset();
    if (!dir.isEmpty()) QDir(dir).removeRecursively();
  }
  QString dir;
  std::unique_ptr<TFenwixSettings> settings;
};

TFuzzPlace& Place() {
  static TFuzzPlace place;
  return place;
}

}  // namespace

int FuzzProjectListReader(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  TFuzzPlace& place = Place();
  static const char* const kNames[] = {"/p.fxc", "/~FXC_FL.TMP", "/FILELIST.YXQ"};
  const QString file = place.dir + QLatin1String(kNames[data[0] % 3]);
  {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
  }
  TFenwixProject project(*place.settings);
  // A line may name a large folder: its scan is stopped after a few entries.
  int events = 0;
  project.OnBuildProgress = [&](TManagerBaseEntry*, TGenericProgressOp, double, bool& cancel) {
    if (++events > 200) cancel = true;
  };
  if (project.LoadFromFile(file) && project.SaveToFile(place.dir + "/back.fxc", true)) {
    TFenwixProject again(*place.settings);
    again.LoadFromFile(place.dir + "/back.fxc");
  }
  QFile::remove(file);
  return 0;
}
