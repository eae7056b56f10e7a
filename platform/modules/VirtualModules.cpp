/*
 * Keeps one process-wide table of registered modules, guarded by one lock, and answers loads and
 * export look-ups from it. File and export names are folded to lower case when stored and when
 * looked up, which makes them match in any spelling. Registration adds modules and nothing here
 * removes them, so a TVirtualModule pointer stays valid at zero references, for as long as the
 * table lives; the count is bookkeeping only.
 */
#include "platform/modules/VirtualModules.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace fenwix::platform {

class TVirtualModule {
 public:
  std::string file;
  std::map<std::string, void*> exports;  // lower-case names
  int references = 0;
};

namespace {

std::string Lower(std::string s) {
  // Taken as unsigned char because std::tolower is undefined for negative values other than EOF.
  std::ranges::transform(s, s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

struct TModuleTable {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<TVirtualModule>> modules;  // by lower-case file name
  std::set<std::string> hidden;                                    // "file" or "file!export", lower case
  bool hidden_read = false;

  void ReadHidden(const std::string& list) {
    hidden.clear();
    size_t at = 0;
    while (at <= list.size()) {
      // Without a ';' find gives npos and min makes end the list's size. For "a;;b" the pieces are
      // [0,1), [2,2) and [3,4); the empty one is skipped.
      const size_t end = std::min(list.find(';', at), list.size());
      if (end > at) hidden.insert(Lower(list.substr(at, end - at)));
      at = end + 1;
    }
    hidden_read = true;
  }
  void EnsureHidden() {
    if (hidden_read) return;
    const char* env = std::getenv("FENWIX_HIDDEN_MODULES");
    ReadHidden(env ? env : "");
  }
};

TModuleTable& Table() {
  static TModuleTable table;
  return table;
}

}  // namespace

void RegisterVirtualModule(const std::string& file, const std::vector<TModuleExport>& exports) {
  TModuleTable& t = Table();
  const std::lock_guard guard(t.lock);
  // A known file keeps its object, so pointers and counts from earlier loads survive a second
  // registration.
  auto& m = t.modules[Lower(file)];
  if (!m) {
    m = std::make_unique<TVirtualModule>();
    m->file = file;
  }
  m->exports.clear();
  for (const TModuleExport& e : exports) m->exports[Lower(e.name)] = e.address;
}

TVirtualModule* LoadModule(const std::string& file, int& load_code) {
  TModuleTable& t = Table();
  const std::lock_guard guard(t.lock);
  t.EnsureHidden();
  const std::string key = Lower(file);
  const auto it = t.modules.find(key);
  // A name with a '/' is a path and is refused, even if it was registered so.
  if (it == t.modules.end() || t.hidden.contains(key) || key.find('/') != std::string::npos) {
    load_code = kModuleNotFound;
    return nullptr;
  }
  load_code = 0;
  ++it->second->references;
  return it->second.get();
}

void* GetModuleExport(TVirtualModule* module, const char* name) {
  if (!module || !name) return nullptr;
  TModuleTable& t = Table();
  const std::lock_guard guard(t.lock);
  const std::string key = Lower(name);
  // Checked at each look-up, so hiding also works on a module already loaded.
  if (t.hidden.contains(Lower(module->file) + "!" + key)) return nullptr;
  const auto it = module->exports.find(key);
  return it == module->exports.end() ? nullptr : it->second;
}

void FreeModule(TVirtualModule* module) {
  if (!module) return;
  const std::lock_guard guard(Table().lock);
  if (module->references > 0) --module->references;
}

std::string ModuleFolder(const TVirtualModule*) { return "/"; }

int ModuleLoadCount(const std::string& file) {
  TModuleTable& t = Table();
  const std::lock_guard guard(t.lock);
  const auto it = t.modules.find(Lower(file));
  return it == t.modules.end() ? 0 : it->second->references;
}

void SetHiddenModules(const std::string& list) {
  TModuleTable& t = Table();
  const std::lock_guard guard(t.lock);
  t.ReadHidden(list);
}

}  // namespace fenwix::platform
