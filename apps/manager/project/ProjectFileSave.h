#pragma once
// Writing a project file so that a failed or killed save never harms the file it
// replaces: the bytes go to a temporary "<file>.XXXXXX" beside it, which is renamed
// over the file once it is written and synced. The temporary is locked while it is
// written, so that a sweep at another start can tell a save that still runs from a
// leftover of a killed one.

#include <QByteArray>
#include <QString>

// Replaces path (a link there is replaced, never followed) with bytes; an existing
// file's permissions are kept. False, with error naming the system's reason, when
// anything failed; the temporary is then removed.
bool SaveFileReplacing(const QString& path, const QByteArray& bytes, QString& error);

// Whether name has the form of a save's temporary of a project file: "<x>.fxc." and
// six letters or digits.
bool IsProjectSaveTemporaryName(const QString& name);
