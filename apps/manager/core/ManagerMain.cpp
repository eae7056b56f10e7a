#include "apps/manager/core/ManagerMain.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "apps/manager/core/TargetSizeRows.h"
#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/project/HandOffList.h"
#include "apps/manager/project/LeftoverSweep.h"
#include "apps/manager/project/ProjectFileText.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/CmdLine.h"
#include "foundation/system/Format.h"
#include "foundation/system/SizeText.h"

namespace {

QString Duration(std::int64_t ms) { return DurationToText(true, static_cast<double>(ms) / 86400000.0); }

}  // namespace

TManagerMain::TManagerMain(TFenwixSettings& settings, TFenwixProject& project, IManagerMainView& view)
    : FSettings(settings), FProject(project), FView(view) {
  FProject.OnStructureChanged = [this] { DoMainProjectChanged(); };
  FProject.OnBuildProgress = [this](TManagerBaseEntry*, TGenericProgressOp op, double progress, bool& cancelled) {
    switch (op) {
      case Sc_FileScanStart:
      case Sc_FileScanProgress:
      case Sc_FileScanDone: cancelled = FView.ScanProgress(op, progress); break;
      case Sc_ProjectLoadDone:
        // OpenProject sets the kind up itself, once it has said why a load failed.
        if (!FOpeningProject) SwitchProjectType(FProject.ProjectMode());
        break;
      default: break;
    }
  };
}

TManagerMain::~TManagerMain() {
  FProject.OnStructureChanged = nullptr;
  FProject.OnBuildProgress = nullptr;
}

void TManagerMain::ApplicationActivated(const TCmdLine& commandLine) {
  if (FActivated) return;
  FActivated = true;
  FView.PutSettings(FSettings);
  TCmdLine cmdLine = commandLine;
  // "ptype audiocd" as well as "ptype=audiocd".
  cmdLine.SetValueSwitches({QStringLiteral("ptype")});
  const QString word = cmdLine.GetSwitchParam(QStringLiteral("ptype")).toUpper();
  SweepLeftovers(word.isEmpty() && cmdLine.Count() == 1 ? cmdLine.Strings(0) : QString());
  if (!word.isEmpty()) {
    if (const auto kind = ProjectKindFromWord(word)) SwitchProjectType(*kind);
  } else if (cmdLine.Count() == 1) {
    OpenProject(cmdLine.Strings(0));
  }
  SwitchProjectType(FProject.ProjectMode());
}

void TManagerMain::SweepLeftovers(const QString& projectFile) {
  SweepStaleHandOffLists(HandOffListFolder());
  SweepStaleSaveTemporaries(FSettings.We_DefaultProjectLocation());
  if (!projectFile.isEmpty()) SweepStaleSaveTemporaries(QFileInfo(projectFile).absolutePath());
}

void TManagerMain::OpenProject(const QString& file) {
  FOpeningProject = true;
  const bool opened = FProject.LoadFromFile(file);
  FOpeningProject = false;
  if (!opened) {
    // The kind chooser follows; without this the user would not learn why.
    FView.ShowError(LocaliseText("Project not opened"),
                    Format(LocaliseText("The project \"%s\" could not be opened."), {file}), FProject.LastError());
    return;
  }
  if (!FProject.SkippedFiles.isEmpty())
    FView.ShowSkippedFiles(LocaliseText("Files not added"), LocaliseText("Some files has been skipped while importing"),
                           FProject.SkippedFiles);
  SwitchProjectType(FProject.ProjectMode());
  FView.DisplayFolderContent();
}

void TManagerMain::SwitchProjectType(std::uint8_t kind) {
  if (kind == PROJECT_KIND_ASK && !FView.AskProjectKind(kind)) {
    FView.QuitApplication();
    return;
  }
  if (kind != FProject.ProjectMode()) FProject.SetProjectMode(kind);
  if (kind == PROJECT_KIND_ASK) return;
  FView.ProjectKindSetUp();
  FView.DisplayFolderContent();
  FillTargetSizes();
}

void TManagerMain::DoMainProjectChanged() {
  if (FProject.ProjectMode() == PROJECT_KIND_ASK) return;
  FView.DisplayFolderContent();
  UpdateProjectDetails();
}

std::array<QString, QUICK_ACCESS_BUTTONS> TManagerMain::QuickAccessAssignment(const QStringList& actionNames) const {
  std::array<QString, QUICK_ACCESS_BUTTONS> assignment;
  for (int i = 0; i < QUICK_ACCESS_BUTTONS; ++i) {
    const QString name = FSettings.GetQuickAccessButton(i);
    if (actionNames.contains(name)) assignment[static_cast<std::size_t>(i)] = name;
  }
  return assignment;
}

void TManagerMain::AssignQuickAccess(int button, const QString& actionName) {
  FSettings.SetQuickAccessButton(button, actionName);
  FSettings.Save();
}

void TManagerMain::SetTargetSizeIndex(int index) {
  FTargetSizeIndex = index;
  UpdateProjectDetails();
}

void TManagerMain::FillTargetSizes() {
  const auto& table = DiscInfosTable();
  const QString remembered =
      FTargetSizeIndex >= 0 && FTargetSizeIndex < static_cast<int>(FTargetSizes.size())
          ? QString::fromLatin1(table[static_cast<std::size_t>(FTargetSizes[FTargetSizeIndex])].Name)
          : QString();
  FTargetSizes = TargetSizeRows(FProject.ProjectMode());
  FTargetSizeIndex = FTargetSizes.empty() ? -1 : 0;
  for (std::size_t i = 0; i < FTargetSizes.size(); ++i) {
    if (QString::fromLatin1(table[static_cast<std::size_t>(FTargetSizes[i])].Name) == remembered)
      FTargetSizeIndex = static_cast<int>(i);
  }
  UpdateProjectDetails();
}

std::int64_t TManagerMain::UserTargetSize() const {
  if (FTargetSizes.empty()) return 0;
  const int index = std::clamp(FTargetSizeIndex, 0, static_cast<int>(FTargetSizes.size()) - 1);
  const TDiscInfos& row = DiscInfosTable()[static_cast<std::size_t>(FTargetSizes[static_cast<std::size_t>(index)])];
  return FProject.ProjectMode() == PROJECT_KIND_AUDIOCD ? row.EmptyMediaDuration : row.EmptyMediaSize;
}

TProjectDetails TManagerMain::ProjectDetails() const {
  TProjectDetails d;
  const std::int64_t target = UserTargetSize();
  if (FProject.ProjectMode() == PROJECT_KIND_AUDIOCD) {
    // Milliseconds: the target in 1/60000 ms, the project's total in microseconds.
    d.Max = static_cast<std::int64_t>(std::llround(static_cast<double>(target) / 60000.0));
    d.Own = static_cast<std::int64_t>(std::llround(static_cast<double>(FProject.TotalSize()) / 1000.0));
    d.Caption =
        d.Own > d.Max
            ? Format(LocaliseText("Project duration too long (%s) for selected media"), {Duration(d.Own)})
            : QStringLiteral("%1 %2, %3 %4")
                  .arg(Duration(d.Own), LocaliseText("used"), Duration(d.Max - d.Own), LocaliseText("remaining"));
  } else {
    const std::int64_t used = FProject.TotalSize();
    d.Max = target;
    d.Imported = FProject.ImportedFileSize();
    d.Own = used - d.Imported;
    d.Caption =
        used > target
            ? Format(LocaliseText("Project size too big (%s) for selected media"), {FormatByteSize(used)})
            : QStringLiteral("%1 %2, %3 %4")
                  .arg(FormatByteSize(used), LocaliseText("used"), FormatByteSize(target - used), LocaliseText("free"));
  }
  const TManagerFolderEntry& root = FProject.RootDir();
  d.Counts = Format(LocaliseText("%d files, %d folders"), {root.FileCount(true), root.FolderCount(true)});
  return d;
}

void TManagerMain::UpdateProjectDetails() {
  if (FProject.ProjectMode() == PROJECT_KIND_ASK) return;
  FView.ShowProjectDetails(ProjectDetails());
}

int TManagerMain::AddPaths(const QStringList& paths, TManagerFolderEntry* folder) {
  TManagerFolderEntry& root = FProject.RootDir();
  const auto count = [&root] { return root.FileCount(true) + root.FolderCount(true); };
  const int before = count();
  // As list lines: a name holding a tab or "|" stays one source path.
  QStringList lines;
  for (const QString& path : paths) lines << EscapeListField(path);
  (folder ? *folder : root).AddFileList(lines);
  if (!FProject.SkippedFiles.isEmpty())
    FView.ShowSkippedFiles(LocaliseText("Files not added"), LocaliseText("Some files has been skipped while importing"),
                           FProject.SkippedFiles);
  return count() - before;
}

bool TManagerMain::StartWrite(const QString& writers, const QString& speed) {
  if (FProject.Empty()) {
    FView.ShowHint(LocaliseText("You project is empty, write can't start"));
    return false;
  }
  QStringList errors;
  const auto start = [&](char writer, const QString& writeSpeed) {
    if (!FProject.StartWrite(writer, writeSpeed)) errors << FProject.LastError();
  };
  if (writers.isEmpty()) start(0, QString());
  for (const QChar writer : writers) start(writer.toLatin1(), speed);
  if (!errors.isEmpty())
    FView.ShowError(LocaliseText("Write not started"), LocaliseText("The project could not be handed to Tarvex."),
                    errors.join(QLatin1Char('\n')));
  return errors.isEmpty();
}
