#include "tools/demo-burn/ConsoleLog.h"

#include <QString>
#include <cstdio>

#include "image/tree/ImageTree.h"

TLogAddFormatedEvent ConsoleLog() {
  return [](QObject*, TLog_Kind kind, const QString& text, const TFormatArgs& args) {
    if (kind < LK_INFO || kind > LK_CRITICAL) return;
    const QByteArray line = SafeFormat(text, args).toUtf8();
    std::FILE* out = kind >= LK_WARNING ? stderr : stdout;
    std::fprintf(out, "  %s%s\n", kind >= LK_WARNING ? "warning: " : "", line.constData());
    std::fflush(out);
  };
}

TScanProblemEvent ConsoleScanProblems() {
  return [](QObject*, TSCAN_PROBLEM_KIND kind, const QString& path) {
    std::fprintf(stderr, "  skipped: \"%s\": %s\n", qUtf8Printable(path), ScanProblemText(kind));
    std::fflush(stderr);
  };
}
