#pragma once
// The work items of one user, one file "<task id>.job" each in a private folder
// (mode 0700; files 0600). A file is replaced whole, so a crash keeps the old item or
// the new one. Reading bounds the file and refuses what does not parse; an item file
// that other users could write is refused too, since it names a program to start.

#include <QString>
#include <optional>
#include <vector>

#include "platform/schedule/WorkItem.h"

namespace fenwix::platform::schedule {

class WorkItemStore {
 public:
  // The default folder: "qel/dravolt/jobs" in the user's data folder.
  WorkItemStore();
  explicit WorkItemStore(QString folder) : folder_(std::move(folder)) {}

  const QString& Folder() const { return folder_; }
  QString FileOf(const QString& id) const;

  bool Exists(const QString& id) const;
  // False with the reason when the item cannot be written.
  bool Save(const WorkItem& item, QString& error) const;
  std::optional<WorkItem> Load(const QString& id, QString& error) const;
  // True when the item is gone afterwards (also when there was none).
  bool Remove(const QString& id, QString& error) const;
  // The ids of every stored item, sorted.
  std::vector<QString> Ids() const;

  // The text form of an item, and its reader (for the fuzz target too).
  static QByteArray Encode(const WorkItem& item);
  static std::optional<WorkItem> Decode(const QByteArray& bytes, QString& error);

 private:
  bool EnsureFolder(QString& error) const;
  QString folder_;
};

}  // namespace fenwix::platform::schedule
