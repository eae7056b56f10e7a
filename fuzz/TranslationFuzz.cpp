#include "fuzz/TranslationFuzz.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include "foundation/localiser/LocaleFile.h"
#include "foundation/localiser/Localiser.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/locale/UnicodeIniFile.h"
#include "fuzz/MemoryFile.h"

namespace {

// The localiser binds the application's objects: the programs always have one.
QCoreApplication& Application() {
  static int argc = 1;
  static char name[] = "fuzz_translation";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

volatile std::uint64_t g_sink;

void Use(std::int64_t v) { g_sink = g_sink + std::uint64_t(v); }

void Translate(const TLocaliser& localiser) {
  for (const char* text : {"Write completed", "%d files", "Close session", "", "%s - %s [%d]"}) {
    Use(localiser.localise(QString::fromLatin1(text)).size());
    Use(LocaliseText(text).size());
  }
}

}  // namespace

int FuzzTranslationFile(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const TMemoryFile file(data + 1, size - 1);
  if (!file.Ok()) return 0;
  {
    TUnicodeIniFile ini;
    if (ini.LoadFromFile(file.Path())) {
      for (const QString& section : ini.SectionNames()) Use(ini.ReadInteger(section, QStringLiteral("count"), 0));
      Use(ini.ToText().size());
    }
  }
  Application();
  QObject form;
  TLocaliser localiser(&form);
  // A translation applies to the texts the originals name: the same file may hold both.
  const bool originals = localiser.load_original(file.Path());
  if (data[0] % 2 == 0) {
    TLocale_file translation(localiser);
    if (translation.Load(file.Path())) {
      Use(translation.Display_string().size() + translation.code_page + translation.LCID);
      if (translation.Apply()) Translate(localiser);
    }
  } else if (originals) {
    Use(localiser.revision + localiser.in_code.Count() + localiser.in_comps.Count());
    Translate(localiser);
  }
  return 0;
}
