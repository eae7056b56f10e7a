#include "tools/demo-burn/ProgressLine.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

// A terminal redraws the line with every percent; a log file or pipe gets the caption
// once and every tenth percent after it.
TProgressLine::TProgressLine(std::string caption)
    : FCaption(std::move(caption)), FTerminal(::isatty(STDOUT_FILENO) == 1) {
  if (!FTerminal) std::printf("%s", FCaption.c_str());
  Update(0, 1);
}

TProgressLine::~TProgressLine() {
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void TProgressLine::Update(int64_t done, int64_t total) {
  int percent = total > 0 ? int(done * 100 / total) : 100;
  if (!FTerminal) percent -= percent % 10;
  if (percent == FShown) return;
  FShown = percent;
  if (FTerminal)
    std::printf("\r%s %3d%%", FCaption.c_str(), percent);
  else
    std::printf(" %d%%", percent);
  std::fflush(stdout);
}
