// Saving a project as a project file or hand-off list, and the readers LoadFromFile
// tries in turn: ISO image, DVD index, Blu-ray index, project list, old list.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/project/ProjectFileSave.h"
#include "apps/manager/project/ProjectFileText.h"
#include "foundation/settings/QelProduct.h"
#include "foundation/system/PathText.h"

namespace {

// A list larger than this is no project: it is refused before it is read.
constexpr qint64 kMaxListBytes = qint64{64} * 1024 * 1024;
// An old list naming a project that names an old list... stops here.
constexpr int kMaxListDepth = 4;

// Goes by the name alone, letter case aside, and never opens the file; LoadFileList leaves
// whatever fails this to the next reader.
bool IsProjectListName(const QString& fileName) {
  const QString name = ExtractFileNamePart(fileName);
  return name.toUpper() == QLatin1String("~FXC_FL.TMP") ||
         ExtractFileExtPart(name).compare(QLatin1String(".fxc"), Qt::CaseInsensitive) == 0;
}

// There are three outcomes: a number; nothing with bad untouched when the header is absent;
// nothing with bad set when its text is not a whole number, an empty value included. bad is never
// reset here, so one flag can gather several calls.
std::optional<int> HeaderNumber(const QStringList& lines, const char* name, bool& bad) {
  const auto text = FindHeaderValue(lines, QString::fromLatin1(name));
  if (!text) return std::nullopt;
  bool ok = false;
  const int n = text->trimmed().toInt(&ok);
  if (!ok) {
    bad = true;
    return std::nullopt;
  }
  return n;
}

}  // namespace

// Header lines and entries are gathered apart and joined at the end, so one switch handles the
// kind while the file still starts with version, kind and label. Each header begins with ";",
// which ParseFileListLine passes over.
QStringList TFenwixProject::BuildProjectLines(bool ForCommandLine) const {
  QStringList entries, header;
  const auto writerAndSpeed = [&] {
    if (!FDefaultWriteSpeed.isEmpty()) header << QStringLiteral(";writespeed=") + FDefaultWriteSpeed;
    if (FDefaultWriter != 0) header << QStringLiteral(";writedevice=") + QChar::fromLatin1(FDefaultWriter);
  };
  switch (FProjectMode) {
    case PROJECT_KIND_DATA:
    case PROJECT_KIND_AUDIOCD:
    case PROJECT_KIND_VIDEODVD:
    case PROJECT_KIND_VIDEOBLURAY:
    case PROJECT_KIND_AUDIOMP3:
    case PROJECT_KIND_MULTISESSION:
      // A policy of asking is left out, and LoadFileListLines reads an absent policy as asking, so
      // the default survives a save and a load.
      if (FMultisessionInfos.FileUpdatePolicy != FUP_ASK)
        header << QStringLiteral(";FileUpdatePolicy=%1").arg(static_cast<int>(FMultisessionInfos.FileUpdatePolicy));
      if (FMultisessionInfos.MultisessionDiscPolicy != MDP_Ask)
        header << QStringLiteral(";MultisessionDiscPolicy=%1")
                      .arg(static_cast<int>(FMultisessionInfos.MultisessionDiscPolicy));
      writerAndSpeed();
      FRootDir->BuildFileList(entries, nullptr, ForCommandLine);
      break;
    case PROJECT_KIND_CREATEISO:
      header << QStringLiteral(";isoimagefile=") + EscapeListField(FISOImageInfos->OriginalFile());
      FRootDir->BuildFileList(entries, nullptr, ForCommandLine);
      break;
    // A patched image is saved as its entries without an ;isoimagefile line: given that line and
    // an existing image, LoadFileListLines would reopen the image and return before it reads an
    // entry.
    case PROJECT_KIND_BURNISO:
      writerAndSpeed();
      if (FISOImageInfos->ISOImagePatched())
        FRootDir->BuildFileList(entries, nullptr, ForCommandLine);
      else
        header << QStringLiteral(";isoimagefile=") + EscapeListField(FISOImageInfos->OriginalFile());
      break;
    default: break;
  }
  const TQelProduct* product = GetRunningProduct();
  QStringList lines;
  lines << QStringLiteral(";v") + (product ? product->FileVersion : QString())
        << QStringLiteral(";type=%1").arg(FProjectMode)
        << QStringLiteral(";volumelabel=") + EscapeListField(FProjectName);
  return lines + header + entries;
}

// Quotes are dropped, so a quoted path works like a bare one. FUpToDate ends true only when the
// list was written and is then found on disk.
bool TFenwixProject::SaveToFile(const QString& Filename, bool ForCommandLine) {
  FLastError.clear();
  const QString name = QString(Filename).remove(QLatin1Char('"'));
  const QFileInfo info(name);
  if (!QDir().mkpath(info.absolutePath())) {
    FLastError = QStringLiteral("cannot create the folder \"%1\"").arg(info.absolutePath());
    FUpToDate = false;
    return false;
  }
  // A link put where the list goes is replaced, never followed.
  const bool ok = SaveFileReplacing(name, EncodeProjectFileText(BuildProjectLines(ForCommandLine)), FLastError);
  FUpToDate = ok && QFileInfo::exists(name);
  return FUpToDate;
}

bool TFenwixProject::LoadFromFile(const QString& Filename) { return LoadFromFileAt(Filename, 0); }

// The readers share one signal: false with FLastError empty means the file is not theirs or gave
// nothing to load, false with a text means it was theirs and failed. depth counts the old lists
// that led here and matters only to LoadOldFileList.
bool TFenwixProject::LoadFromFileAt(const QString& Filename, int depth) {
  FLastError.clear();
  // Checked before Clear, so a path that names no file leaves the open project's contents alone.
  if (!QFileInfo(Filename).isFile()) {
    FLastError = QStringLiteral("\"%1\" does not exist").arg(Filename);
    return false;
  }
  Clear();
  bool ok =
      LoadISOImageFile(Filename) || LoadDVDIndexFile(Filename) || LoadBDIndexFile(Filename) || LoadFileList(Filename);
  // An error from a reader above ends the search, so the caller finds that reason and not a later
  // one.
  if (!ok && FLastError.isEmpty()) ok = LoadOldFileList(Filename, depth);
  if (ok)
    FLastError.clear();
  else if (FLastError.isEmpty())
    FLastError = QStringLiteral("\"%1\" is not a project").arg(Filename);
  DoProgress(nullptr, Sc_FileScanDone);
  DoProgress(nullptr, Sc_ProjectLoadDone);
  FUpToDate = ok;
  return ok;
}

namespace {

// Nothing comes back only with error filled, which makes LoadFromFileAt stop with that reason. An
// empty file is no failure: it gives an empty list.
std::optional<QStringList> ReadListLines(const QString& Filename, QString& error) {
  QFile in(Filename);
  if (!in.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("cannot read \"%1\": %2").arg(Filename, in.errorString());
    return std::nullopt;
  }
  if (in.size() > kMaxListBytes) {
    error = QStringLiteral("\"%1\" is too large for a project list").arg(Filename);
    return std::nullopt;
  }
  return DecodeProjectFileText(in.readAll());
}

}  // namespace

bool TFenwixProject::LoadFileList(const QString& Filename) {
  if (!IsProjectListName(Filename)) return false;
  const auto lines = ReadListLines(Filename, FLastError);
  if (!lines) return false;
  return LoadFileListLines(*lines, QFileInfo(Filename).absolutePath());
}

// The kind and both policies are checked before the first setting of the project is changed, so a
// list refused for them leaves only FLastError behind.
bool TFenwixProject::LoadFileListLines(const QStringList& lines, const QString& baseFolder) {
  bool bad = false;
  const auto kind = HeaderNumber(lines, ";type", bad);
  // Only the kinds the suite has: any other number would load and then save no entry.
  if (!kind || *kind < 0 || *kind > 255 || ProjectKindInfo(static_cast<std::uint8_t>(*kind)).Kind != *kind) {
    FLastError = bad || kind ? QStringLiteral("the project kind \"%1\" is not one of 0 to 7 or 99")
                                   .arg(FindHeaderValue(lines, QStringLiteral(";type"))->trimmed())
                             : QStringLiteral("the list names no project kind (\";type=\")");
    return false;
  }
  const auto msPolicy = HeaderNumber(lines, ";MultisessionDiscPolicy", bad);
  const auto updatePolicy = HeaderNumber(lines, ";FileUpdatePolicy", bad);
  if (bad || (msPolicy && (*msPolicy < MDP_EjectDisc || *msPolicy > MDP_WriteThenClose)) ||
      (updatePolicy && (*updatePolicy < FUP_OLDERORSIZEDIFFER || *updatePolicy > FUP_ASK))) {
    FLastError = QStringLiteral("a multisession policy of the list is not one of its numbers");
    return false;
  }
  SetProjectMode(static_cast<std::uint8_t>(*kind));
  if (const auto label = FindHeaderValue(lines, QStringLiteral(";volumelabel")); label && !label->isEmpty())
    FProjectName = UnescapeListField(*label);
  // Only the first character counts, so "D:" gives D; an empty value gives 0, the value for which
  // BuildProjectLines writes no line.
  if (const auto writer = FindHeaderValue(lines, QStringLiteral(";writedevice")))
    FDefaultWriter = writer->isEmpty() ? 0 : writer->at(0).toLatin1();
  if (const auto speed = FindHeaderValue(lines, QStringLiteral(";writespeed"))) FDefaultWriteSpeed = *speed;
  FMultisessionInfos.MultisessionDiscPolicy = static_cast<TMultisessionDiscPolicy>(msPolicy.value_or(MDP_Ask));
  FMultisessionInfos.FileUpdatePolicy = static_cast<TFILE_UPDATE_POLICY>(updatePolicy.value_or(FUP_ASK));
  if (const auto iso = FindHeaderValue(lines, QStringLiteral(";isoimagefile"))) {
    // The image to burn is a source; the image to create is where the engine writes.
    const QString file = UnescapeListField(*iso);
    FISOImageInfos->SetOriginalFile(FProjectMode == PROJECT_KIND_BURNISO ? ResolveListSource(file, baseFolder) : file);
  }
  // An image that exists is opened, and its own tree is used in place of the list's entries. When
  // it is gone, the load goes on with whatever entries the list has.
  if (FProjectMode == PROJECT_KIND_BURNISO && QFileInfo(FISOImageInfos->OriginalFile()).isFile())
    return LoadISOImageFile(FISOImageInfos->OriginalFile());
  FRootDir->AddFileList(lines, baseFolder);
  return true;
}

// The name only has to contain the old one. A list of one line may point to a project, which is
// tried first; otherwise the lines are added as entries.
bool TFenwixProject::LoadOldFileList(const QString& Filename, int depth) {
  if (!ExtractFileNamePart(Filename).toUpper().contains(QLatin1String("FILELIST.YXQ"))) return false;
  const auto lines = ReadListLines(Filename, FLastError);
  if (!lines) return false;
  const QString baseFolder = QFileInfo(Filename).absolutePath();
  // Depths 0 to 3 may follow the line, so a chain reaches LoadFromFileAt at depth 4 at most; there
  // the line is taken as an entry, which ends a list that names itself.
  if (lines->size() == 1 && depth < kMaxListDepth &&
      LoadFromFileAt(ResolveListSource(lines->first().trimmed(), baseFolder), depth + 1))
    return true;
  // The attempt above may have left an error about the named file, which is no failure of this
  // list: the line may be a plain file to add.
  FLastError.clear();
  FRootDir->AddFileList(*lines, baseFolder);
  return !lines->isEmpty();
}

// The index file only points to its folder, which is added whole. A false from here sets no
// FLastError, so LoadFromFileAt ends with its general message.
bool TFenwixProject::LoadDVDIndexFile(const QString& IndexFileName) {
  if (ExtractFileNamePart(IndexFileName).toUpper() != QLatin1String("VIDEO_TS.IFO")) return false;
  FRootDir->ClearChildren();
  DoProgress(nullptr, Sc_FileScanStart);
  const QString folder = QFileInfo(IndexFileName).absolutePath();
  if (!QFileInfo(folder).isDir() || !FRootDir->AddEntry(folder, {BS_ReadOnly})) return false;
  // The AUDIO_TS folder beside VIDEO_TS when there is one; the engine adds an empty one otherwise.
  const QString audioTs = QFileInfo(folder).dir().filePath(QStringLiteral("AUDIO_TS"));
  if (QFileInfo(audioTs).isDir()) FRootDir->AddEntry(audioTs, {BS_ReadOnly});
  // After the add: the kind's file types would refuse what else the folder holds.
  SetProjectMode(PROJECT_KIND_VIDEODVD);
  return true;
}

// Works as LoadDVDIndexFile does, with one more condition: the folder holding the index must be
// named BDMV, letter case aside.
bool TFenwixProject::LoadBDIndexFile(const QString& IndexFileName) {
  const QString name = ExtractFileNamePart(IndexFileName).toUpper();
  if (name != QLatin1String("INDEX.BDMV") && name != QLatin1String("INDEX.BDM")) return false;
  FRootDir->ClearChildren();
  DoProgress(nullptr, Sc_FileScanStart);
  const QFileInfo folder(QFileInfo(IndexFileName).absolutePath());
  if (folder.fileName().toUpper() != QLatin1String("BDMV") || !folder.isDir()) return false;
  if (!FRootDir->AddEntry(folder.absoluteFilePath(), {BS_ReadOnly})) return false;
  // Optional, like AUDIO_TS: neither its absence nor a failed add stops the load.
  const QString certificate = folder.dir().filePath(QStringLiteral("CERTIFICATE"));
  if (QFileInfo(certificate).isDir()) FRootDir->AddEntry(certificate, {BS_ReadOnly});
  SetProjectMode(PROJECT_KIND_VIDEOBLURAY);
  return true;
}
