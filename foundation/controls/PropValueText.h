#pragma once
// A published property's value as one text and back: integers in decimal, an
// enumeration by its identifier, a set as its member identifiers joined by ",",
// floats in the C number format, a list as its whole text.

#include <QObject>
#include <QString>
#include <QStringList>

#include "foundation/controls/PublishedProps.h"

// A list's whole text: each line followed by CR LF.
QString ListToText(const QStringList& lines);
// Lines split at CR LF, LF or CR; a final line break adds no empty line.
QStringList TextToList(const QString& text);

QString PropValueToText(const TPublishedProp& prop);
QString PropValueToText(QObject* object, const QString& propName);
// False, with the property unchanged, when the kind is not handled or the text does not convert.
bool TextToPropValue(const TPublishedProp& prop, const QString& text);
bool TextToPropValue(QObject* object, const QString& propName, const QString& text);
