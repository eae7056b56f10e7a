#pragma once
// Collection properties of the Qt item containers the forms use, one item per
// entry: "Columns" of tree and table widgets (Caption, Width), "Panels" of a status
// bar (its labels: Text, Width), "ItemsEx" of list and combo boxes (Caption, Hint).

#include <QWidget>
#include <vector>

#include "foundation/controls/PublishedProps.h"

// Appends the collection properties that widget w has.
void AddCollectionProps(QWidget* w, std::vector<TPublishedProp>& props);
