#include "tests/support/TestEnvironment.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fenwix::test {
namespace {
fs::path g_scratch;
bool g_owner = false;  // only the process that made the folder removes it
}  // namespace

void SetUpEnvironment() {
  if (const char* inherited = std::getenv("FENWIX_TEST_SCRATCH")) {
    // A child process started by a test shares its parent's environment.
    g_scratch = inherited;
    return;
  }
  std::string tmpl = (fs::temp_directory_path() / "fenwix-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create the test scratch folder");
  g_scratch = tmpl;
  g_owner = true;
  const auto set = [](const char* name, const fs::path& p) {
    fs::create_directories(p);
    setenv(name, p.c_str(), 1);
  };
  setenv("FENWIX_TEST_SCRATCH", g_scratch.c_str(), 1);
  set("FENWIX_HOME", g_scratch / "home");
  set("FENWIX_MACHINE", g_scratch / "machine");
  set("XDG_CONFIG_HOME", g_scratch / "home/.config");
  set("XDG_DATA_HOME", g_scratch / "home/.local/share");
  set("XDG_CACHE_HOME", g_scratch / "home/.cache");
  set("XDG_RUNTIME_DIR", g_scratch / "run");
  fs::permissions(g_scratch / "run", fs::perms::owner_all, fs::perm_options::replace);
  unsetenv("FENWIX_VIRTUAL_DRIVES");
}

void TearDownEnvironment() {
  if (!g_owner || std::getenv("FENWIX_KEEP_TEST_DIR")) return;
  std::error_code ec;
  fs::remove_all(g_scratch, ec);
}

fs::path ScratchDir() { return g_scratch; }

fs::path MakeTempDir(const std::string& hint) {
  std::string tmpl = (g_scratch / (hint + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a test folder");
  return tmpl;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace fenwix::test
