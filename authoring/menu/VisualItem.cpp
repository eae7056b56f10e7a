/*
 * Computes the smallest rectangle that covers two others.
 */
#include "authoring/menu/VisualItem.h"

#include <algorithm>

TMenuRect UnionRect(const TMenuRect& a, const TMenuRect& b) {
  // Two empty inputs give the all-zero rectangle, whatever their coordinates were.
  if (a.Empty()) return b.Empty() ? TMenuRect{} : b;
  if (b.Empty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}
