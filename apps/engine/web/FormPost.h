#pragma once
// Tarvex's one use of the network: a form posted over plain HTTP, its reply awaited. It
// is built into the web module (TarvexWeb.so) that the program loads at its first post,
// so that a run which posts nothing loads no network library.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <utility>

using TFormFields = QList<std::pair<QString, QString>>;

// Posts fields to url as multipart form data (each value as Latin-1) and waits for the
// reply, at most timeoutMs without progress; true with the reply's body in answer.
bool PostForm(const QUrl& url, const TFormFields& fields, int timeoutMs, QByteArray& answer);

using TFormPoster = decltype(&PostForm);

// The web module in the program's folder, and the entry point it exports (a PostForm).
inline constexpr char kTarvexWebModule[] = "TarvexWeb.so";
inline constexpr char kTarvexWebEntry[] = "TarvexWebPost";
