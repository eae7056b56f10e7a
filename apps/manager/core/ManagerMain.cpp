#include "apps/manager/core/ManagerMain.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "apps/manager/core/ManagerWriters.h"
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

// The compact text has no unit for nothing at all.
QString Duration(std::int64_t ms) {
  const QString text = DurationToText(true, static_cast<double>(ms) / 86400000.0);
  return text.isEmpty() ? QStringLiteral("0s") : text;
}

}  // namespace

TManagerMain::TManagerMain(TFenwixSettings& settings, TFenwixProject& project, IManagerMainView& view)
    : FSettings(settings), FProject(project), FView(view) {
  FProject.OnStructureChanged = [this] { DoMainProjectChanged(); };
  FProject.OnBuildProgress = [this](TManagerBaseEntry* entry, TGenericProgressOp op, double progress, bool& cancelled) {
    switch (op) {
      case Sc_FileScanProgress:
        // A file of several audio streams, none chosen yet: the user picks one.
        if (entry && !entry->IsFolder()) {
          auto* file = static_cast<TManagerFileEntry*>(entry);
          if (file->AudioStreamCount() > 0 && file->AudioStreamIndex() < 0)
            file->SetAudioStreamIndex(FView.AskAudioTrack(file->OriginalPath()));
        }
        cancelled = FView.ScanProgress(op, progress);
        break;
      case Sc_FileScanStart:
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
  FProjectFile = file;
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
  bool sourced = true;
  switch (kind) {
    case PROJECT_KIND_VIDEODVD: sourced = !FProject.Empty() || OpenDVDVideoFolder(); break;
    case PROJECT_KIND_VIDEOBLURAY: sourced = !FProject.Empty() || OpenBDVideoFolder(); break;
    case PROJECT_KIND_BURNISO: sourced = !FProject.Empty() || OpenISOFile(); break;
    case PROJECT_KIND_MULTISESSION: sourced = ImportPreviousSessions(); break;
    default: break;
  }
  if (!sourced) {
    SwitchProjectType(PROJECT_KIND_ASK);
    return;
  }
  FView.ProjectKindSetUp();
  if (FWriters) FWriters->PopulateWriterList();
  FView.DisplayFolderContent();
  FillTargetSizes();
}

bool TManagerMain::OpenSource(const QString& mask, const char* maskName, const QString& folder,
                              const std::function<bool(const QString&)>& nameTest,
                              void (TFenwixSettings::*store)(QString)) {
  TFileQuestion question;
  question.Mask = mask;
  question.MaskName = LocaliseText(maskName);
  question.Folder = folder;
  const QString file = FView.AskFileName(question);
  bool loaded = false;
  if (!file.isEmpty() && nameTest(QFileInfo(file).fileName())) {
    FOpeningProject = true;
    loaded = FProject.LoadFromFile(file);
    FOpeningProject = false;
    if (loaded) {
      (FSettings.*store)(QFileInfo(file).absolutePath() + QLatin1Char('/'));
      FSettings.Save();
    } else {
      FView.ShowError(LocaliseText("Project not opened"),
                      Format(LocaliseText("The project \"%s\" could not be opened."), {file}), FProject.LastError());
    }
  }
  FView.DisplayFolderContent();
  return loaded;
}

bool TManagerMain::OpenISOFile() {
  return OpenSource(
      QStringLiteral("*.iso"), "ISO image files", FSettings.We_DefaultISOLocation(),
      [](const QString& name) { return QFileInfo(name).suffix().toUpper() == QStringLiteral("ISO"); },
      &TFenwixSettings::SetWe_DefaultISOLocation);
}

bool TManagerMain::OpenDVDVideoFolder() {
  return OpenSource(
      QStringLiteral("video_ts.ifo"), "DVD Video index file", FSettings.We_DefaultDVDVideoLocation(),
      [](const QString& name) { return name.toLower() == QStringLiteral("video_ts.ifo"); },
      &TFenwixSettings::SetWe_DefaultDVDVideoLocation);
}

bool TManagerMain::OpenBDVideoFolder() {
  return OpenSource(
      QStringLiteral("index.bdmv;index.bdm"), "Blu-ray/AVCHD index file", FSettings.We_DefaultBDVideoLocation(),
      [](const QString& name) {
        const QString lower = name.toLower();
        return lower == QStringLiteral("index.bdmv") || lower == QStringLiteral("index.bdm");
      },
      &TFenwixSettings::SetWe_DefaultBDVideoLocation);
}

bool TManagerMain::ImportPreviousSessions() {
  if (FProject.Empty() && !FView.AskMultisessionDisc()) return false;
  // Imported files would otherwise meet their own copies.
  FProject.RemoveImportedSessions();
  TMediaInfos* writer = FWriters ? FWriters->CurrentWriter() : nullptr;
  if (writer && !writer->IsISO())
    FProject.GetFsFromImageTree(writer->MediaInsertedDetails().PrevisousSessions(), {Bs_FromPreviousSessions});
  return true;
}

void TManagerMain::SetMP3ConversionBitrate(int item) {
  static constexpr int kRates[] = {128, 192, 224, 320};
  if (item < 0 || item >= 4) return;
  FProject.SetMP3TargetBitrateKps(kRates[item]);
  FView.DisplayFolderContent();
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
  const int remembered = FTargetSizeIndex >= 0 && FTargetSizeIndex < static_cast<int>(FTargetSizes.size())
                             ? FTargetSizes[static_cast<std::size_t>(FTargetSizeIndex)]
                             : -1;
  // The size follows the disc in the current writer, its own row even where the list
  // shows none (a DVD+RW, a CD-RW); the image file is measured as "CD-R 74".
  int wanted = -1;
  if (TMediaInfos* writer = FWriters ? FWriters->CurrentWriter() : nullptr) {
    const TDiscInfos disc = writer->MediaInsertedDetails().DiscInformation();
    if (writer->IsISO())
      wanted = DK_CDR74;
    else if (disc.EMediaType != MT_NONE)
      wanted = DiscInfosRow(disc);
  }
  const int kind = FProject.ProjectMode();
  if (wanted >= 0 && !DiscInfosTable()[static_cast<std::size_t>(wanted)].ProjectModeCompatible.Contains(kind))
    wanted = -1;
  // Without a disc to follow, the choice stays, the row it was in included.
  if (wanted < 0) wanted = remembered;
  FTargetSizes = TargetSizeRows(kind, wanted);
  const auto at = std::find(FTargetSizes.begin(), FTargetSizes.end(), wanted);
  FTargetSizeIndex = at != FTargetSizes.end() ? static_cast<int>(at - FTargetSizes.begin())
                     : FTargetSizes.empty()   ? -1
                                              : 0;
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

bool TManagerMain::BurnAvailable() const {
  return FProject.ProjectMode() != PROJECT_KIND_AUDIOMP3 || static_cast<bool>(MP3Conversion);
}

void TManagerMain::Burn() {
  if (FProject.ProjectMode() == PROJECT_KIND_AUDIOMP3 && (!MP3Conversion || !MP3Conversion(FProject))) return;
  if (!FWriters || FWriters->Holder().Count() == 0) {
    if (FWriters) FWriters->ShowWriterHint();
    return;
  }
  if (FProject.Empty()) {
    FView.ShowHint(LocaliseText("You project is empty, write can't start"));
    return;
  }
  TMediaInfosHolder& holder = FWriters->Holder();
  if (holder.SelectedCount() == 0) {
    FView.ShowHint(LocaliseText("No writer selected, write can't start"));
    return;
  }
  for (int i = 0; i < holder.Count(); ++i) {
    TMediaInfos& entry = *holder.GetMediaInfos(i);
    if (entry.Selected() && !BurnTo(entry)) return;
  }
}

bool TManagerMain::BurnTo(TMediaInfos& entry) {
  if (!entry.MediaInsertedDetails().Suitable()) {
    FWriters->ShowWriterHint(&entry);
    return false;
  }
  TISOImageInfos& iso = FProject.ISOImageInfos();
  if (entry.IsISO()) {
    const QString file = FView.AskFileName(IsoFileQuestion());
    if (file.isEmpty()) return true;
    iso.SetOriginalFile(file);
    FSettings.SetWe_DefaultISOLocation(QFileInfo(file).absolutePath() + QLatin1Char('/'));
    StartWrite(QString(), QString());
    return true;
  }
  PatchISOImage();
  if (FProject.ProjectMode() == PROJECT_KIND_MULTISESSION) {
    switch (FView.DisplayDialog(QStringLiteral("Dlg_CloseMultisession"))) {
      case mrCancel: return false;
      case mrYes: FProject.MultisessionInfos().MultisessionDiscPolicy = MDP_WriteThenClose; break;
      case mrNo: FProject.MultisessionInfos().MultisessionDiscPolicy = MDP_WriteButDontClose; break;
      default: break;
    }
  }
  StartWrite(QString(QChar::fromLatin1(entry.Letter())), FWriters->Speeds().value(FWriters->SpeedIndex()));
  return true;
}

// The save question for an ISO file, starting at the patched name in the default folder.
TFileQuestion TManagerMain::IsoFileQuestion() {
  TFileQuestion question;
  question.Save = true;
  question.Title = LocaliseText("Please enter the ISO file name");
  question.FileName = FProject.ISOImageInfos().PatchedFile();
  question.Mask = QStringLiteral("*.iso");
  question.MaskName = LocaliseText("ISO image file");
  question.Folder = FSettings.We_DefaultISOLocation();
  return question;
}

void TManagerMain::PatchISOImage() {
  TISOImageInfos& iso = FProject.ISOImageInfos();
  while (iso.ISOImagePatched() && FView.DisplayDialog(QStringLiteral("Dlg_PatchISO")) == mrYes) {
    const QString file = FView.AskFileName(IsoFileQuestion());
    if (file.isEmpty() || QFileInfo(file).suffix() != QStringLiteral("iso")) return;
    iso.SetPatchedFile(file);
    if (QFileInfo(file).absoluteFilePath() == QFileInfo(iso.OriginalFile()).absoluteFilePath()) {
      FView.ShowMessage(LocaliseText("You can't use original ISO file as patched ISO file"));
      continue;
    }
    FSettings.SetWe_DefaultISOLocation(QFileInfo(file).absolutePath() + QLatin1Char('/'));
    iso.BuildPatchedISOFile();
    return;
  }
}

void TManagerMain::NewProject() {
  if (FProject.UpToDate()) {
    FProject.Clear();
    FProjectFile.clear();
    SwitchProjectType(PROJECT_KIND_ASK);
  } else {
    const QString question = Format(LocaliseText("Project \"%s\" has been changed."), {FProject.ProjectName()}) +
                             QStringLiteral("\r\r") + LocaliseText("Do you want to save the changes?");
    switch (FView.AskSaveChanges(question)) {
      case mrYes: SaveProjectAs(); break;
      case mrNo:
        FProject.Clear();
        FProjectFile.clear();
        SwitchProjectType(PROJECT_KIND_ASK);
        break;
      default: break;
    }
  }
  FView.DisplayFolderContent();
}

void TManagerMain::OpenProjectFile() {
  if (!FProject.UpToDate()) NewProject();
  TFileQuestion question;
  question.Mask = QStringLiteral("*.fxc");
  question.MaskName = LocaliseText("Fenwix Manager project files");
  question.Folder = FSettings.We_DefaultProjectLocation();
  const QString file = FView.AskFileName(question);
  if (!file.isEmpty() && QFileInfo(file).suffix().toUpper() == QStringLiteral("FXC")) {
    OpenProject(file);
    FSettings.SetWe_DefaultProjectLocation(QFileInfo(file).absolutePath() + QLatin1Char('/'));
    FSettings.Save();
  }
  FView.DisplayFolderContent();
}

void TManagerMain::SaveProjectAs() {
  TFileQuestion question;
  question.Save = true;
  question.Mask = QStringLiteral("*.fxc");
  question.MaskName = LocaliseText("Fenwix Manager project files");
  question.FileName = FProject.ProjectName() + QStringLiteral(".fxc");
  question.Folder = FSettings.We_DefaultProjectLocation();
  const QString file = FView.AskFileName(question);
  if (file.isEmpty()) return;
  if (!FProject.SaveToFile(file, false)) {
    FView.ShowError(LocaliseText("Project not saved"),
                    Format(LocaliseText("The project could not be saved to \"%s\"."), {file}), FProject.LastError());
    return;
  }
  FProjectFile = file;
  FSettings.SetWe_DefaultProjectLocation(QFileInfo(file).absolutePath() + QLatin1Char('/'));
  FView.DisplayFolderContent();
}
