#include "foundation/system/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>
#include <dlfcn.h>

#include "foundation/system/DriveRoot.h"
#include "foundation/system/LongPath.h"
#include "foundation/system/PathText.h"
#include "platform/system/ShellFolders.h"
#include "platform/system/SystemInfo.h"

namespace {

constexpr qint64 kCompareBlock = 32768;

QString Slashed(const QString& s) {
  QString out = s;
  return out.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

std::filesystem::path ToPath(const QString& name) {
  return std::filesystem::path(QFile::encodeName(name).toStdString());
}

// statvfs needs an existing path; a name not yet created is measured on its nearest
// existing folder.
QString NearestExisting(const QString& path) {
  QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  while (!QFileInfo::exists(current)) {
    const QString parent = QFileInfo(current).path();
    if (parent == current) break;
    current = parent;
  }
  return current;
}

// Reads up to size bytes, fewer only at the end of the file; -1 on an error.
qint64 ReadBlock(THandle fd, char* buffer, qint64 size) {
  qint64 done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, buffer + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

}  // namespace

int64_t GetFileSize64(const QString& name) {
  TFindData data;
  return FindFirstFileLong(name, data) ? data.size : 0;
}

int64_t GetDiskFreeBytes(const QString& path) {
  QString folder = path.isEmpty() ? QDir::currentPath() : NativeFromLongPath(path);
  if (folder.size() >= 2 && folder.at(1) == QLatin1Char(':')) {
    const auto root = DriveRootFolder(folder.at(0));
    if (!root) return 0;
    folder = *root;
  }
  return fenwix::platform::FreeBytesAvailable(NearestExisting(folder)).value_or(0);
}

int CompareFileContents(const QString& file1, const QString& file2) {
  const THandle a = FileOpenLong(file1, fmOpenRead | fmShareDenyWrite);
  const THandle b = FileOpenLong(file2, fmOpenRead | fmShareDenyWrite);
  int result = 3;
  if (a != kInvalidFileHandle && b != kInvalidFileHandle) {
    std::vector<char> blockA(kCompareBlock), blockB(kCompareBlock);
    for (;;) {
      const qint64 nA = ReadBlock(a, blockA.data(), kCompareBlock);
      const qint64 nB = ReadBlock(b, blockB.data(), kCompareBlock);
      if (nA < 0 || nB < 0) break;
      const qint64 common = std::min(nA, nB);
      if (std::memcmp(blockA.data(), blockB.data(), static_cast<size_t>(common)) != 0) break;
      if (nA == nB) {
        if (nA < kCompareBlock) {
          result = 0;
          break;
        }
        continue;
      }
      // One file ended inside this block; the other goes on.
      result = nA < nB ? 1 : 2;
      break;
    }
  }
  FileClose(a);
  FileClose(b);
  return result;
}

QString MakeRelativeFileName(const QString& folder, const QString& name) {
  return MakeRelativePath(Slashed(folder), Slashed(name));
}

QString FindFileNoCase(const QString& folder, const QString& name) {
  QString exact = folder + name;
  if (FileExistsLong(exact)) return exact;
  std::error_code ec;
  const auto dir = ToPath(folder.isEmpty() ? QStringLiteral(".") : NativeFromLongPath(folder));
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const QString entry = QFile::decodeName(it->path().filename().c_str());
    if (entry.compare(name, Qt::CaseInsensitive) == 0 && FileExistsLong(folder + entry)) return folder + entry;
  }
  return exact;
}

bool ForceWritableDirectory(const QString& folder) {
  const QString native = NativeFromLongPath(folder);
  if (native.isEmpty() || !ForceDirectoriesLong(native) || !DirectoryExistsLong(native)) return false;
  // Proven by writing a probe file; its name is unique so that no file of the user's
  // is overwritten or deleted by the probe.
  QTemporaryFile probe(native + QStringLiteral("/vs-XXXXXX.tmp"));
  if (!probe.open()) return false;
  const bool written = probe.write("\r\n", 2) == 2 && probe.flush();
  probe.close();
  const bool existed = QFileInfo::exists(probe.fileName());
  probe.remove();
  return written && existed;
}

QString GetLocalDriveLetters() {
  // Only optical drives carry letters here; fixed and removable disks are reached by path.
  return {};
}

QString GetCdromDriveLetters() { return OpticalDriveLetters(); }

QString GetSpecialFolderPath(int id) {
  switch (id) {
    case CSIDL_APPDATA: return fenwix::platform::UserAppDataFolder();
    case CSIDL_FONTS: return fenwix::platform::FontsFolder();
    case CSIDL_LOCAL_APPDATA: return fenwix::platform::LocalAppDataFolder();
    case CSIDL_COMMON_APPDATA: return fenwix::platform::AllUsersAppDataFolder();
    default: return {};
  }
}

QString GetAppDataFolder() { return GetSpecialFolderPath(CSIDL_APPDATA); }

QString GetFontsFolder() { return GetSpecialFolderPath(CSIDL_FONTS); }

QString GetVirtualStoreFolder() { return {}; }

QString GetWindowsFolder() { return {}; }

QString GetSystemFolder() {
  const char* value = std::getenv("system");
  return value ? QString::fromLocal8Bit(value) : QString();
}

QString GetModulePath(const void* moduleAddress) {
  if (moduleAddress) {
    Dl_info info{};
    if (::dladdr(moduleAddress, &info) != 0 && info.dli_fname && *info.dli_fname) {
      QString path = QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
      if (!path.isEmpty()) return path;
    }
  }
  // The program's file is the one it was started from, for as long as it runs: the
  // path is walked once.
  static const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  return program;
}
