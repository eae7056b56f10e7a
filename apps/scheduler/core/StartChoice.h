#pragma once
// What a start of the Scheduler does, from its parameters.

#include <QString>
#include <QStringList>

enum class TStartAction {
  ShowList,            // the task list stays open
  RunTask,             // "/runtask FILE": exactly two parameters
  EnumTasks,           // "/enumtasks [FILE]"
  Obsolete,            // "/m" or "/sc" anywhere: the program ends at once
  EndAfterActivation,  // "co"
  ScheduleLoop,        // "--schedule-daemon": the own schedule loop
};

struct TStartChoice {
  TStartAction Action = TStartAction::ShowList;
  QString File;  // the task file, or the listing file
};

// programFolder: where "tasks.txt" goes without a listing file.
TStartChoice ChooseStart(const QStringList& arguments, const QString& programFolder);
