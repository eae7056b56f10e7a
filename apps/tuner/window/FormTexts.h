#pragma once
// The component catalogue of a form built in code: the captions and list lines its
// named widgets show now become the originals that translation files translate
// ("FrmMain.Log_SaveLog.Caption", "FrmMain.Lab_NameChoice.Items.2").

#include <QStringList>

class QWidget;
class TLocaliser;

void AddFormTexts(TLocaliser& localiser, QWidget& form, const QStringList& skipped);
