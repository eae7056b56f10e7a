#pragma once
// The language Tuner was switched to, handed on to the other programs of the suite:
// each finds its translation file's name in its own "locale_file" when it starts.

#include <QString>
#include <QStringList>

// The shell extension's menu texts, in the order of ShellMenuValueNames().
QStringList ShellMenuTexts();
QStringList ShellMenuValueNames();

// Writes fileName with "Tuner_" replaced by "<Program>_" as "locale_file" of Tarvex,
// Manager, Starter, Eraser and Scheduler (those the product table knows), then the
// translated menu texts of the shell extension. An empty name (no translation) writes
// nothing. EQelIoError when a key cannot be written; what was written before stays.
void UpdateApplicationsLanguage(const QString& fileName);
