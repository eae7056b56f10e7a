#pragma once
// The writing engine's two log files, placed in a test folder, and the reading of a
// log file back as lines.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>

#include "foundation/log/Log.h"
#include "tests/support/TestEnvironment.h"

namespace logtest {

// "main" (newest session on top, maxLines) and "crash", both with unlocalised texts.
inline void UseEngineFiles(TCustomLog& log, const std::filesystem::path& folder, int maxLines = 0) {
  TLogFile& main = log.File(0);
  main.SetFqFileName(QString::fromStdString((folder / "Fenwix.log").string()));
  main.set_max_line(maxLines);
  main.set_save_localised(false);
  main.set_storage_style(LSS_APPEND_TOP);
  TLogFile& crash = log.File(1);
  crash.SetFqFileName(QString::fromStdString((folder / "Kestory_Crash.log").string()));
  crash.set_save_localised(false);
}

inline std::string CrashFileOf(const std::filesystem::path& folder, int pid) {
  return (folder / ("Kestory_Crash_PID" + std::to_string(pid) + ".log")).string();
}

// The file's lines, after checking its byte-order mark and that every line ends in CR LF.
inline QStringList ReadLogLines(const std::filesystem::path& path, bool* wellFormed = nullptr) {
  const std::string bytes = fenwix::test::ReadFile(path);
  bool ok = bytes.rfind("\xEF\xBB\xBF", 0) == 0 && (bytes.size() == 3 || bytes.ends_with("\r\n"));
  const QString text = QString::fromUtf8(bytes.data() + (bytes.size() >= 3 ? 3 : 0),
                                         static_cast<qsizetype>(bytes.size() >= 3 ? bytes.size() - 3 : 0));
  QStringList lines = text.split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (const QString& line : lines) ok = ok && !line.contains(u'\n') && !line.contains(u'\r');
  if (wellFormed) *wellFormed = ok;
  return lines;
}

// The text part of a file line (after the time and the kind).
inline QString TextOf(const QString& line) { return line.section(u'\t', 2); }

}  // namespace logtest
