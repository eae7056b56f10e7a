#pragma once
// Published properties set from and read back as "prefix + name=value" lines.
//
// The published properties of an object are its Q_PROPERTY declarations past
// QObject's own, in declaration order:
//   bool, Q_ENUM    the member name, matched without regard to case; any other name
//                   raises EQelBadInput
//   int             decimal 32-bit
//   qint64          read as decimal 32-bit, widened; printed in full
//   float, double   "." as the decimal separator whatever the locale; printed with at
//                   most 15 significant digits
//   QString         unchanged
//   QObject*        a nested object: its own properties under prefix + its class
//                   name + "." (the property's name is not part of the key)
// A TAudioParameterCollection adds prefix + "count" and its items under prefix + k +
// "." (k from 1). Missing keys, empty values and numbers that do not parse leave a
// property as it is; keys are matched without regard to case.

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

// A list of configurable items, such as the knots of a gain curve.
class TAudioParameterCollection : public QObject {
  Q_OBJECT

 public:
  virtual int Count() const = 0;
  virtual QObject* Item(int index) const = 0;
  virtual void Clear() = 0;
  // Appends an item with its defaults.
  virtual QObject* Add() = 0;
};

// The class name without namespace ("TKnotArray").
QString AudioClassName(const QMetaObject& meta);

// Applying always clears a collection and refills it from its "count" line (none: 0),
// so a list without that line empties it.
void ApplyParameters(const QString& prefix, QObject& object, const QStringList& lines);
void CollectParameters(const QString& prefix, const QObject& object, QStringList& lines);
