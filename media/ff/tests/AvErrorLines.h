#pragma once
// The error lines FFmpeg logs while a test runs, kept for the test to read instead of
// printed: install CaptureAvErrorLines with av_log_set_callback.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace fenwix::test {

inline std::vector<std::string>& AvErrorLines() {
  static std::vector<std::string> lines;
  return lines;
}

inline void CaptureAvErrorLines(void*, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR) return;
  char text[1024];
  vsnprintf(text, sizeof text, format, args);
  AvErrorLines().push_back(text);
}

}  // namespace fenwix::test
