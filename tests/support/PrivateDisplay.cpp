#include "tests/support/PrivateDisplay.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/RunTool.h"

namespace fenwix::test {

std::string FreeDisplay() {
  int number = 200 + getpid() % 700;
  while (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock") ||
         std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
    ++number;
  return ":" + std::to_string(number);
}

bool DisplayAnswers(const std::string& display) {
  for (int i = 0; i < 100; ++i) {
    if (RunTool({"xdotool", "getdisplaygeometry"}, ToolOptions().Env("DISPLAY", display)).code == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace fenwix::test
