#pragma once
// A percentage shown on one line, redrawn only when it changes.

#include <cstdint>
#include <string>

class TProgressLine {
 public:
  explicit TProgressLine(std::string caption);
  ~TProgressLine();  // ends the line
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

  void Update(int64_t done, int64_t total);

 private:
  std::string FCaption;
  bool FTerminal;
  int FShown = -1;
};
