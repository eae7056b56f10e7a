#include "fuzz/ProjectListFuzz.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <memory>

#include "apps/manager/project/FenwixProject.h"
#include "foundation/settings/FenwixSettings.h"

namespace {

// A private folder for the list files and the registry, made once per process and
// removed at its end.
struct TFuzzPlace {
  TFuzzPlace() {
    QByteArray templ = QDir::tempPath().toLocal8Bit() + "/fenwix-fuzz-XXXXXX";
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
