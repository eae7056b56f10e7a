#include "platform/schedule/WorkItem.h"

#include <QRegularExpression>

namespace fenwix::platform::schedule {

bool IsTaskId(const QString& id) {
  static const QRegularExpression form(QStringLiteral("^[0-9A-F]{15,16}$"));
  return form.match(id).hasMatch();
}

std::optional<QDateTime> NextRunOf(const WorkItem& item, const QDateTime& after) {
  if (item.Disabled()) return std::nullopt;
  return NextRunTime(item.trigger, after);
}

}  // namespace fenwix::platform::schedule
