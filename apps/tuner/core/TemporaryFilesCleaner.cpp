#include "apps/tuner/core/TemporaryFilesCleaner.h"

#include <fnmatch.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <filesystem>
#include <system_error>

#include "apps/tuner/core/TunerDialogs.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/streams/SpannedFileStream.h"
#include "foundation/system/Format.h"
#include "foundation/system/LongPath.h"
#include "foundation/system/PathText.h"

namespace fs = std::filesystem;

namespace {

const QString kCaption = QStringLiteral("Qel Kestory");

// The names directly in folder that match mask, case ignored, and are not folders
// (a link counts by what it points to).
QStringList MatchingFiles(const QString& folder, const char* mask) {
  QStringList names;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(QFile::encodeName(folder).toStdString(), ec)) {
    const std::string name = entry.path().filename().string();
    if (::fnmatch(mask, name.c_str(), FNM_CASEFOLD) != 0) continue;
    std::error_code statError;
    if (fs::is_directory(entry.status(statError))) continue;
    names.append(QFile::decodeName(entry.path().string().c_str()));
  }
  names.sort();
  return names;
}

}  // namespace

void CleanTemporaryFiles(TFenwixSettings& settings, ITunerDialogs& dialogs) {
  QString probe = QStringLiteral("toto.iso");
  const bool found = settings.BuildTempFileName(probe, 1);
  const QString folder = ExtractFileDirPart(probe, true);
  if (!found || folder.isEmpty() || !DirectoryExistsLong(folder)) {
    dialogs.MessageBox(LocaliseText("Cannot access temporary folder."), kCaption, TBoxKind::Error);
    return;
  }
  for (const QString& cache : MatchingFiles(folder, "Fenwix*.cache")) TSpannedFileStream::DeleteSpannedFile(cache);

  const QStringList images = MatchingFiles(folder, "Fenwix*.iso");
  if (images.isEmpty()) {
    dialogs.MessageBox(LocaliseText("No image files have been found."), kCaption, TBoxKind::Information);
    return;
  }
  QString list;
  for (const QString& image : images) list += image + QStringLiteral("\r\n");
  const QString question = LocaliseText("The following image files will be deleted:") +
                           SafeFormat(QStringLiteral("\r\n%s\r\n"), {list}) + LocaliseText("Are you sure?");
  if (!dialogs.MessageBox(question, kCaption, TBoxKind::Question)) return;
  int deleted = 0;
  // unlink never follows a link, and a read-only file goes as long as its folder is writable.
  for (const QString& image : images) {
    if (::unlink(QFile::encodeName(image).constData()) == 0) ++deleted;
  }
  dialogs.MessageBox(
      SafeFormat(LocaliseText("%d of %d file(s) have been deleted."), {deleted, static_cast<int>(images.size())}),
      kCaption, TBoxKind::Information);
}
