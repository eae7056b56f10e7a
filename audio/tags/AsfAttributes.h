#pragma once
// The WMA attribute names of the generic property names: a generic name asked of an
// ASF tag that has no such line is looked up again under its WMA name.

#include <QString>

// The WMA name of the first row whose generic name is Generic (upper case); empty when none.
QString WmaAttributeName(const QString& Generic);
