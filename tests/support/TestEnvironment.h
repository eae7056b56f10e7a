#pragma once
// Every test process runs in a private scratch folder: FENWIX_HOME, FENWIX_MACHINE
// and the XDG folders point inside it, so no test touches a user's data.

#include <filesystem>
#include <string>

namespace fenwix::test {

// Creates the scratch folder and points the environment at it. Called by the test mains.
void SetUpEnvironment();
// Removes the scratch folder (kept when FENWIX_KEEP_TEST_DIR is set).
void TearDownEnvironment();

// The scratch folder of this test process.
std::filesystem::path ScratchDir();
// A new empty folder inside the scratch folder, unique per call.
std::filesystem::path MakeTempDir(const std::string& hint = "t");

// Writes bytes to a file, creating its folders.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace fenwix::test
