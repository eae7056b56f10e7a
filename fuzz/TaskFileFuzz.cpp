#include "fuzz/TaskFileFuzz.h"

#include <QByteArray>
#include <cstdlib>

#include "apps/scheduler/core/TaskFile.h"
#include "platform/schedule/WorkItemStore.h"

using fenwix::platform::schedule::WorkItemStore;

int FuzzTaskFileReader(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  if (data[0] % 2 == 0) {
    const TTaskFile task = TTaskFileReader::Parse(bytes);
    // Items are read up to the stored count, never past what the file holds.
    if (task.Items.size() > task.N && task.N >= 0) std::abort();
    return 0;
  }
  QString error;
  const auto item = WorkItemStore::Decode(bytes, error);
  if (!item) return 0;
  const auto again = WorkItemStore::Decode(WorkItemStore::Encode(*item), error);
  if (!again || !(*again == *item)) std::abort();
  return 0;
}
