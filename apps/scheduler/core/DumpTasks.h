#pragma once
// "/enumtasks": the listing of every work item of the Scheduler, one block each.

#include <QString>

#include "platform/schedule/WorkItemStore.h"

// The listing's text, lines ended by CR LF.
QString TaskListing(const fenwix::platform::schedule::WorkItemStore& store);
// Writes it to the file; false with the reason when the file cannot be written.
bool DumpTasks(const fenwix::platform::schedule::WorkItemStore& store, const QString& fileName, QString& error);
