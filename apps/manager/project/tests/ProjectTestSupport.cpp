#include "apps/manager/project/tests/ProjectTestSupport.h"

#include <QProcess>
#include <fstream>
#include <sstream>

#include "tests/support/TestEnvironment.h"

namespace projecttest {

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

fs::path MakeFile(const fs::path& path, const std::string& text, int age) {
  fenwix::test::WriteFile(path, text);
  const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(path, base + std::chrono::seconds(age));
  return path;
}

std::string Dump(TFenwixProject& p) {
  std::ostringstream out;
  const int kind = p.ProjectMode();
  out << "kind " << kind << " label " << p.ProjectName().toStdString();
  // What the file carries for the kind.
  const TProjectKindInfo& info = p.KindInfo();
  if (info.DiscTarget) out << " writer " << int(p.FDefaultWriter) << " speed " << p.DefaultWriteSpeed().toStdString();
  if (info.DiscTarget && info.BuiltFromTree)
    out << " ms " << p.MultisessionInfos().MultisessionDiscPolicy << " fup " << p.MultisessionInfos().FileUpdatePolicy;
  out << " iso " << p.ISOImageInfos().OriginalFile().toStdString() << "\n";
  QList<TManagerFileEntry*> files;
  p.RootDir().GetAllFiles(files, true);
  for (TManagerFileEntry* f : files)
    out << f->MediaPath().toStdString() << " <- " << f->OriginalPath().toStdString() << " #" << f->AudioStreamIndex()
        << " s" << int(f->State().Raw()) << " " << f->Size() << "\n";
  return out.str();
}

TToolResult RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  TToolResult r;
  if (!p.waitForStarted(30000) || !p.waitForFinished(120000)) return r;
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAll().toStdString();
  return r;
}

ProjectFixture::ProjectFixture()
    : dir(fenwix::test::MakeTempDir("project")),
      settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0")),
      project(NewProject()) {}

std::unique_ptr<TFenwixProject> ProjectFixture::NewProject() { return std::make_unique<TFenwixProject>(settings); }

}  // namespace projecttest
