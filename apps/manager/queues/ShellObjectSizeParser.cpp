#include "apps/manager/queues/ShellObjectSizeParser.h"

#include <filesystem>
#include <system_error>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/queues/GenericThreadQueuer.h"
#include "apps/manager/queues/ShellInfoHolder.h"

namespace fs = std::filesystem;

namespace {

QString WithoutTrailingSlash(QString path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

bool HasSource(const TManagerFolderEntry& folder, const QString& path, bool isFolder) {
  if (isFolder) {
    for (int i = 0; i < folder.FolderCount(false); ++i)
      if (folder.Folder(i)->OriginalPath().compare(path, Qt::CaseInsensitive) == 0) return true;
  } else {
    for (int i = 0; i < folder.FileCount(false); ++i)
      if (folder.File(i)->OriginalPath().compare(path, Qt::CaseInsensitive) == 0) return true;
  }
  for (int i = 0; i < folder.FolderCount(false); ++i)
    if (HasSource(*folder.Folder(i), path, isFolder)) return true;
  return false;
}

}  // namespace

TShellObjectSizeParser::TShellObjectSizeParser(const QString& FullPath, TFenwixProject& Project,
                                               TShellInfoHolder& Holder)
    : FFullPath(WithoutTrailingSlash(FullPath)), FProject(Project), FHolder(Holder) {}

bool TShellObjectSizeParser::StartParse() {
  std::lock_guard lock(FLock);
  if (FParsed || FParsing) return false;
  FParsing = true;
  return true;
}

void TShellObjectSizeParser::Parse() {
  if (!StartParse()) return;
  const fs::path path(FFullPath.toStdString());
  std::error_code ec;
  // A link to a folder is not followed, so a loop of links cannot run forever.
  const fs::file_status link = fs::symlink_status(path, ec);
  if (ec || !fs::exists(link)) {
    std::lock_guard lock(FLock);
    FIsFolder = true;
    FParsing = false;
    return;
  }
  const bool folder = fs::is_directory(link);
  std::int64_t size = 0, duration = 0;
  bool audio = false;
  if (!folder) {
    const auto bytes = fs::file_size(path, ec);
    if (!ec) size = static_cast<std::int64_t>(bytes);
    int streams = 0;
    audio = FProject.RootDir().ProbeMediaFile(FFullPath, duration, streams) && duration > 0;
  }
  {
    std::lock_guard lock(FLock);
    FIsFolder = folder;
    FSize = size;
    if (audio) FDuration = duration;
    FAudioValid = audio;
    FDisplayName = QString::fromStdString(path.filename().string());
    FParsed = true;
    FParsing = false;
  }
  if (folder) ParseFolder();
}

void TShellObjectSizeParser::ParseFolder() {
  TParserNotify notification;
  {
    std::lock_guard lock(FLock);
    notification = FNotification;
  }
  std::error_code ec;
  fs::directory_iterator it(fs::path(FFullPath.toStdString()), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const QString child = FFullPath + (FFullPath.endsWith(QLatin1Char('/')) ? "" : "/") +
                          QString::fromStdString(it->path().filename().string());
    TShellObjectSizeParser& sub = FHolder.GetEntry(child);
    {
      std::lock_guard lock(FLock);
      FSubEntries.push_back(&sub);
    }
    sub.ThreadLoad(notification);
  }
}

void TShellObjectSizeParser::ThreadLoad(TParserNotify Notification) {
  {
    std::lock_guard lock(FLock);
    if (FParsed) return;
    FNotification = Notification;
  }
  FHolder.Queue().Post(this, [this, Notification = std::move(Notification)] {
    if (Notification) Notification(*this);
  });
}

bool TShellObjectSizeParser::ParsedSelf() const {
  std::lock_guard lock(FLock);
  return FParsed;
}

std::vector<TShellObjectSizeParser*> TShellObjectSizeParser::SubEntries() const {
  std::lock_guard lock(FLock);
  return FSubEntries;
}

bool TShellObjectSizeParser::Parsed() const {
  if (!ParsedSelf()) return false;
  for (const auto* sub : SubEntries())
    if (!sub->Parsed()) return false;
  return true;
}

std::int64_t TShellObjectSizeParser::RecurseSize() const {
  std::int64_t total = Size();
  for (const auto* sub : SubEntries()) total += sub->RecurseSize();
  return total;
}

bool TShellObjectSizeParser::BiggerThan(std::int64_t& ResultSize, std::int64_t CheckSize) const {
  ResultSize += Size();
  if (ResultSize > CheckSize) return true;
  for (const auto* sub : SubEntries())
    if (sub->BiggerThan(ResultSize, CheckSize)) return true;
  return false;
}

bool TShellObjectSizeParser::LongerThan(std::int64_t& ResultDuration, std::int64_t CheckDuration) const {
  ResultDuration += Duration();
  if (ResultDuration > CheckDuration) return true;
  for (const auto* sub : SubEntries())
    if (sub->LongerThan(ResultDuration, CheckDuration)) return true;
  return false;
}

bool TShellObjectSizeParser::ContainsAudio() const {
  {
    std::lock_guard lock(FLock);
    if (FAudioValid) return true;
  }
  for (const auto* sub : SubEntries())
    if (sub->ContainsAudio()) return true;
  return false;
}

bool TShellObjectSizeParser::PresentInProject() const { return HasSource(FProject.RootDir(), FFullPath, IsFolder()); }

QString TShellObjectSizeParser::DisplayName() const {
  std::lock_guard lock(FLock);
  return FDisplayName;
}

bool TShellObjectSizeParser::IsFolder() const {
  std::lock_guard lock(FLock);
  return FIsFolder;
}

std::int64_t TShellObjectSizeParser::Size() const {
  std::lock_guard lock(FLock);
  return FSize;
}

std::int64_t TShellObjectSizeParser::Duration() const {
  std::lock_guard lock(FLock);
  return FDuration;
}

void TShellObjectSizeParser::SetDuration(std::int64_t v) {
  std::lock_guard lock(FLock);
  FDuration = v;
}
