#pragma once
// Where the tasks live: "Qel/Dravolt" in the all-users application data, which is the
// user's own here (mode 0700), since a task runs as the user who can edit it.

#include <QString>
#include <QStringList>

// The folder without a trailing delimiter; created with mode 0700 when missing.
QString GetTasksFolder();
// The file of a task: the folder, "/", the name and ".bst".
QString TaskFileOf(const QString& taskName);
// The name of a task: its file name without folder and extension.
QString TaskNameOf(const QString& taskFile);
// The task files in the folder, sorted by name.
QStringList TaskFiles();
// Moves every ".bst" of the old folder "tasks" beside the program into the task
// folder, keeping a file of the same name that is there already.
void MoveOldTaskFiles(const QString& programFolder);
