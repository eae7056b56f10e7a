#include "apps/manager/core/TargetSizeRows.h"

std::vector<int> TargetSizeRows(int kind) {
  std::vector<int> rows;
  const auto& table = DiscInfosTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].ShowInList && table[i].ProjectModeCompatible.Contains(kind)) rows.push_back(static_cast<int>(i));
  }
  return rows;
}
