#pragma once
// The Scheduler's log: "Qel/Scheduler.log" in the user's application data, newest
// session first. Scheduled runs have no screen: their log is where they tell.

#include <QString>

class TCustomLog;

QString SchedulerLogFileName();
void ConfigureSchedulerLog(TCustomLog& log);
// An error shown to the user also goes to the log.
void AddToSchedulerLog(const QString& error);
