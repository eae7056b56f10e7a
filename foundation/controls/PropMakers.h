#pragma once
// Builders of published properties over getter and setter functions, shared by the
// adaptor's files.

#include <QString>
#include <QVariant>
#include <functional>

#include "foundation/controls/PublishedProps.h"

TPublishedProp Make(const QString& name, TPublishedKind kind, std::function<QVariant()> get,
                    std::function<bool(const QVariant&)> set);
TPublishedProp MakeString(const QString& name, std::function<QString()> get, std::function<void(const QString&)> set);
// set answers whether the value was taken.
TPublishedProp MakeInt(const QString& name, std::function<int()> get, std::function<bool(int)> set);
TPublishedProp MakeBool(const QString& name, std::function<bool()> get, std::function<void(bool)> set);
TPublishedProp MakeFloat(const QString& name, std::function<double()> get, std::function<bool(double)> set);
