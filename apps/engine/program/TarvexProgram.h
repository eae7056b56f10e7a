#pragma once
// What both of Tarvex's binaries run: its command line, its log, and the run without a
// screen. The program itself runs a job without a screen on Qt Core alone; its window,
// and the localiser that a translation file needs, are in its window module, loaded
// from the program's folder only when one of them is wanted.

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <functional>

#include "apps/startup/ProgramArguments.h"
#include "foundation/system/CmdLine.h"

class TEngineRun;

// The window module in the program's folder, and the entry point it exports.
inline constexpr char kTarvexWindowModule[] = "TarvexWindow.so";
inline constexpr char kTarvexWindowEntry[] = "TarvexWindowMain";

// "-fl /list" and "/fl=/list" alike: the argument after these switches is their value.
const QStringList& TarvexValueSwitches();
TProgramArguments TarvexArguments();
// The registry key of the running product's settings.
QString TarvexProductKey();

// True when the program's translation folder holds a translation file of Tarvex, so
// that the log's texts may be in another language than the program's own.
bool TarvexTranslationsPresent();

// What every run does once its application exists: the log and the crash lines of
// killed runs; then the run itself, whose exit code it answers.
int RunTarvexProgram(const std::function<int()>& run);

// Runs the program's loop with the termination signals turned into the run's interrupt.
void ExecInterruptible(QCoreApplication& app, TEngineRun& run);

// The run without a screen, answered from the "-answers" file; localise, when given,
// gives the log's texts the user's language (its objects are children of context).
int RunWithoutScreen(QCoreApplication& app, TCmdLine cmdLine, const std::function<void(QObject& context)>& localise);
