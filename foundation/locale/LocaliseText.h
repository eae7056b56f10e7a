#pragma once
// Translation of a user-visible text through the process's in-code catalogue. Safe
// from any thread: a lookup reads one immutable snapshot of the usable translations,
// which a language switch replaces as a whole.

#include <QHash>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

// The translation of text in the chosen language; text itself when no translation
// is loaded, the text is not an in-code original (exact comparison) or its
// translation may not be applied. Callers translate a format pattern before filling it.
QString LocaliseText(const QString& text);
// The same for UTF-8 text.
std::string LocaliseText(std::string_view text);
// A UTF-8 literal of the program's own, as the Qt text the widgets take.
inline QString LocaliseText(const char* text) { return LocaliseText(QString::fromUtf8(text)); }

// Original -> translation, for the entries whose translation may be applied.
using TLocaliseSnapshot = QHash<QString, QString>;
// Replaces what LocaliseText answers with; nullptr makes every text answer itself.
// Called by the localiser that serves the process.
void PublishLocaliseSnapshot(std::shared_ptr<const TLocaliseSnapshot> snapshot);
