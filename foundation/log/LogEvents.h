#pragma once
// How components hand lines to whoever logs for them. The write engine and the image
// tree publish an OnLog event of type TLogAddFormatedEvent; the program connects it
// to its log.

#include <QString>
#include <functional>

#include "foundation/log/LogKinds.h"
#include "foundation/log/LogRecord.h"
#include "foundation/system/Format.h"

class QObject;

// A pattern and its arguments, formatted by the receiver.
using TLogAddFormatedEvent =
    std::function<void(QObject* Sender, TLog_Kind Kind, const QString& Text, const TFormatArgs& Params)>;
// Translates Text in place.
using TLogTranslationEvent = std::function<void(QObject* Sender, TLog_Kind Kind, QString& Text)>;
// A line was added.
using TLogAddedEvent = std::function<void(QObject* Sender, const TLogRecord& LogRec)>;
