#pragma once
// The disc sizes a project is measured against: the rows of the drive layer's disc
// table that the target-size list offers for a project kind.

#include <vector>

#include "drive/media/DiscInfos.h"

// The rows offered for a kind, in table order: shown in the list and suiting the kind.
std::vector<int> TargetSizeRows(int kind);
