#pragma once
// The files a hand-off to Tarvex goes through. Each hand-off writes a list of its own,
// under a new name in the user's private data folder, so that no other user can put
// or link a file there and a later hand-off never rewrites a list an earlier Tarvex
// has not read yet. Tarvex deletes the list once it has read it.

#include <QByteArray>
#include <QString>

// The folder of hand-off lists: "Qel" in the all-users application data (private to
// the user here), created with mode 0700 when missing.
QString HandOffListFolder();

// Writes bytes into a new file folder/"~fxc_fl-<tag>-<random>.fxc", created with
// O_CREAT|O_EXCL|O_NOFOLLOW and mode 0600; the ".fxc" name is one the project loader
// takes as a list. The path, or empty with error set; a file that could not be
// written whole is removed.
QString WriteHandOffList(const QString& folder, const QString& tag, const QByteArray& bytes, QString& error);

// Whether fileName has the form WriteHandOffList gives its lists:
// "~fxc_fl-<writer letter or iso>-<16 hex digits>.fxc".
bool IsHandOffListName(const QString& fileName);

// Whether path is a list that WriteHandOffList made in HandOffListFolder(): the name
// form "~fxc_fl-<writer letter or iso>-<16 hex digits>.fxc", directly in that folder.
// Only such a list is Tarvex's to delete once read; any other file named to it is the
// user's own.
bool IsHandOffListPath(const QString& path);
