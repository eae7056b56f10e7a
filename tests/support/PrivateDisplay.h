#pragma once
// A display of the test's own for programs tried on a real X screen: a number that no
// X server holds yet, so that what a test starts lands on the screen it starts.
//
//   const std::string display = fenwix::test::FreeDisplay();
//   ... start Xvfb on it ...
//   ASSERT_TRUE(fenwix::test::DisplayAnswers(display));

#include <string>

namespace fenwix::test {

// ":N" for the first display from a number of this process's that has neither a lock
// file nor a socket.
std::string FreeDisplay();

// True once the display answers, within about ten seconds.
bool DisplayAnswers(const std::string& display);

}  // namespace fenwix::test
