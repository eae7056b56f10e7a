#pragma once
// A backup task's file: an INI text "<name>.bst" in the task folder. The Scheduler
// writes UTF-8; a file that carries a byte-order mark keeps its encoding when it is
// rewritten. Reading refuses a file that others could write (it chooses what is read
// and burnt), one that is not a regular file, and one too large to be a task.

#include <QString>
#include <QStringList>
#include <optional>

struct TTaskFile {
  QString TaskId;
  QStringList Items;  // Item0 .. Item(N-1), as stored
  int N = 0;          // the stored count: may disagree with Items
  QString Writer = QStringLiteral("*");
  QString Speed;  // as stored; empty when missing
  bool HasSpeed = false;
  QString DiscLabel = QStringLiteral("BACKUP");
  bool Multisession = false;
  int Nb = 0;  // runs started
};

class TTaskFileReader {
 public:
  static constexpr qint64 kMaxBytes = qint64{1024} * 1024;
  // The file's values; none with the reason.
  static std::optional<TTaskFile> Read(const QString& path, QString& error);
  // The values of bytes as a task file holds them (the fuzz target's entry).
  static TTaskFile Parse(const QByteArray& bytes);
};

class TTaskFileWriter {
 public:
  // Rewrites the whole file from the task (the section Stats is dropped), in one
  // step: the old file stays when writing fails. The encoding of an existing file
  // is kept.
  static bool Save(const QString& path, const TTaskFile& task, QString& error);
  // Writes Stats/Nb into the file and keeps every other line.
  static bool WriteRunCount(const QString& path, int nb, QString& error);
};

// Whether an item path can stand in a task: not empty and without control characters
// (TAB, CR, LF would break the line formats it passes through).
bool IsPlainItemPath(const QString& path);

// Whether path is a regular file of this user that no one else may write.
bool IsPrivateFile(const QString& path, QString& why);
