#pragma once
// What another program or the explorer drops on the Manager: the local paths of a
// "text/uri-list", in order. Addresses that name no local file ("computer:///",
// "https://...") have no path to add and are left out.

#include <QStringList>

class QMimeData;

QStringList DroppedPaths(const QMimeData& data);
