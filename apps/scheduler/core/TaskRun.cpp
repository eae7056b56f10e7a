#include "apps/scheduler/core/TaskRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "apps/engine/core/EngineUses.h"
#include "apps/manager/project/HandOffList.h"
#include "apps/manager/project/ProjectFileText.h"
#include "apps/manager/project/ProjectKinds.h"
#include "apps/manager/project/ProjectTypes.h"
#include "apps/scheduler/core/TaskFile.h"
#include "apps/scheduler/core/WriterSource.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/log/Log.h"
#include "foundation/settings/ProgramPaths.h"
#include "platform/ipc/SharedUse.h"
#include "platform/registry/Registry.h"

namespace {

// No one is at the screen: Tarvex opens no window and every question is cancelled.
const QString kNoAnswers = QStringLiteral("-answers=/dev/null");

// The folder's name: the text after the last "/"; a root has none.
QString FolderName(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p == u"/" ? QString() : p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ProgramIn(const QString& folder) {
  if (folder.isEmpty()) return {};
  const QFileInfo file(QDir(folder).filePath(QStringLiteral("Tarvex")));
  return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
}

QString ProgramFromRegistry(fenwix::platform::RegRoot root) {
  fenwix::platform::Registry reg(root);
  if (!reg.OpenKeyReadOnly(QStringLiteral("\\SOFTWARE\\Qel")) || !reg.ValueExists(QStringLiteral("FenwixDvd")))
    return {};
  return ProgramIn(reg.ReadString(QStringLiteral("FenwixDvd")));
}

}  // namespace

std::optional<TEngineEnd> RunEngineToItsEnd(const QString& program, const QStringList& arguments) {
  QProcess engine;
  engine.setProcessChannelMode(QProcess::ForwardedOutputChannel);
  engine.start(program, arguments);
  if (!engine.waitForStarted()) return std::nullopt;
  // A write takes as long as it takes; Tarvex ends by itself when it runs without a window.
  engine.waitForFinished(-1);
  const QStringList problems = QString::fromLocal8Bit(engine.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
  if (engine.exitStatus() != QProcess::NormalExit)
    return TEngineEnd{-1, QStringLiteral("Tarvex ended abnormally: %1").arg(engine.errorString())};
  return TEngineEnd{engine.exitCode(), problems.isEmpty() ? QString() : problems.back().trimmed()};
}

QString GetWritingProgramPath() {
  for (const auto root : {fenwix::platform::HKEY_CURRENT_USER, fenwix::platform::HKEY_LOCAL_MACHINE})
    if (QString p = ProgramFromRegistry(root); !p.isEmpty()) return p;
  const QFileInfo engine(GetEnginePath());
  return engine.isFile() && engine.isExecutable() ? engine.absoluteFilePath() : QString();
}

bool IsWritingProgramRunning() {
  const auto use = fenwix::platform::SharedUse::Join(kEngineWritingUse, 0);
  // Shared by an engine's run, or held alone by another probe: either way one may run.
  return !use || !use->TryAlone();
}

QStringList TTaskRun::ListLines(const QStringList& items, bool prefix, const QDate& today) {
  const QString date = prefix ? today.toString(QStringLiteral("yyyyMMdd_")) : QString();
  QStringList lines;
  for (const QString& item : items) {
    const QFileInfo info(item);
    if (!info.isAbsolute() || !info.exists()) continue;
    if (!info.isDir()) {
      lines << EscapeListField(item);
      continue;
    }
    const QString name = date + FolderName(item);
    lines << (name.isEmpty() ? EscapeListField(item) : EscapeListField(item) + "\t\t" + EscapeListField(name));
  }
  return lines;
}

QStringList TTaskRun::ProjectLines(const QStringList& entries, char writer, const QString& speed, bool multisession) {
  // A backup disc stays open for the next one only when the task says so.
  const TMultisessionDiscPolicy policy = multisession ? MDP_WriteButDontClose : MDP_WriteThenClose;
  QStringList lines{QStringLiteral(";type=%1").arg(PROJECT_KIND_DATA),
                    QStringLiteral(";MultisessionDiscPolicy=%1").arg(int(policy)),
                    QStringLiteral(";writedevice=") + QChar::fromLatin1(writer)};
  if (!speed.isEmpty()) lines << QStringLiteral(";writespeed=") + speed;
  return lines + entries;
}

QStringList TTaskRun::EngineArguments(const QString& list, char writer, const QString& speed, const QString& label,
                                      bool multisession) {
  QStringList args{QStringLiteral("manager_fl=") + list, QStringLiteral("/WriteDevice=") + QChar::fromLatin1(writer),
                   QStringLiteral("/WriteSpeed=") + speed, QStringLiteral("/VolumeName=") + label};
  if (multisession) args << QStringLiteral("/Multi");
  return args << kNoAnswers;
}

TRunResult TTaskRun::Refuse(TRunResult result, const QString& message) {
  FMessage = message;
  AddToLog(result == TRunResult::WriterBusy ? LK_WARNING : LK_ERROR, message);
  return result;
}

TRunResult TTaskRun::Run(const QString& taskFile) {
  FMessage.clear();
  FListFile.clear();
  FEngineExitCode = 0;
  const QString damaged = LocaliseText(QStringLiteral("Error reading task file. It may be corrupted or damaged."));
  QString why;
  const auto task = TTaskFileReader::Read(taskFile, why);
  if (!task) return Refuse(TRunResult::BadTaskFile, QStringLiteral("%1 (\"%2\": %3)").arg(damaged, taskFile, why));
  if (task->N <= 0 || task->Items.size() < task->N ||
      std::any_of(task->Items.begin(), task->Items.end(), [](const QString& i) { return i.isEmpty(); }))
    return Refuse(TRunResult::BadTaskFile, damaged);
  for (const QString& item : task->Items)
    if (!IsPlainItemPath(item))
      return Refuse(
          TRunResult::BadTaskFile,
          QStringLiteral("%1 (an item holds a control character: \"%2\")").arg(damaged, EscapeListField(item)));
  const QChar letter = task->Writer.isEmpty() ? QChar(u'*') : task->Writer.at(0).toUpper();
  char writer = 0;
  if (FContext.Writers)
    for (const TSchedulerWriter& w : FContext.Writers->Writers())
      if (QChar::fromLatin1(w.Letter).toUpper() == letter) writer = w.Letter;
  if (writer == 0)
    return Refuse(
        TRunResult::WriterMissing,
        LocaliseText(QStringLiteral("Writing device %s is not available.")).replace(QStringLiteral("%s"), letter));
  return Start(taskFile, *task, writer);
}

TRunResult TTaskRun::Start(const QString& taskFile, const TTaskFile& task, char writer) {
  const QString speed = task.HasSpeed ? task.Speed : QStringLiteral("MAX");
  if (!IsTaskSpeed(speed) && speed != LocaliseText(QStringLiteral("Auto")))
    return Refuse(TRunResult::BadSpeed,
                  QStringLiteral("The speed \"%1\" is not one of the writer's speeds").arg(EscapeListField(speed)));
  const QString program = FContext.WritingProgram;
  if (program.isEmpty()) return Refuse(TRunResult::NoWritingProgram, QStringLiteral("Cannot find FenwixDVD"));
  if (FContext.WritingProgramRunning && FContext.WritingProgramRunning())
    return Refuse(TRunResult::WriterBusy, QStringLiteral("FenwixDVD is already running"));
  // Any speed the writer can: Tarvex takes no factor from "Auto".
  const bool anySpeed = speed == u"MAX" || !IsTaskSpeed(speed) || speed == TaskSpeedChoices().front();
  const QStringList lines = ProjectLines(ListLines(task.Items, FContext.PrefixWithDate, FContext.Today), writer,
                                         anySpeed ? QString() : speed, task.Multisession);
  QString error;
  FListFile =
      WriteHandOffList(FContext.ListFolder, QString(QChar::fromLatin1(writer)), EncodeProjectFileText(lines), error);
  if (FListFile.isEmpty()) return Refuse(TRunResult::ListFailed, error);
  AddToLog(LK_INFO, QStringLiteral("Starting FenwixDVD"));
  const auto end = FContext.Run(program, EngineArguments(FListFile, writer, speed, task.DiscLabel, task.Multisession));
  if (!end) {
    QFile::remove(FListFile);  // no engine will read it
    return Refuse(TRunResult::StartFailed, QStringLiteral("Cannot start \"%1\"").arg(program));
  }
  // Only a backup on the disc is a run of the task.
  if (end->ExitCode != 0) {
    FEngineExitCode = end->ExitCode;
    const QString why =
        end->Problem.isEmpty() ? QStringLiteral("Tarvex ended with exit code %1").arg(end->ExitCode) : end->Problem;
    return Refuse(TRunResult::WriteFailed, QStringLiteral("The backup was not written: %1").arg(why));
  }
  if (!TTaskFileWriter::WriteRunCount(taskFile, task.Nb + 1, error))
    AddToLog(LK_WARNING, QStringLiteral("The run count of \"%1\" cannot be written: %2").arg(taskFile, error));
  AddToLog(LK_INFO, QStringLiteral("The backup was written"));
  return TRunResult::Written;
}
