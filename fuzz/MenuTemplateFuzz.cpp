#include "fuzz/MenuTemplateFuzz.h"

#include <QByteArray>
#include <cstdlib>

#include "authoring/menu/HbtIniFile.h"
#include "authoring/menu/MenuStorage.h"
#include "authoring/menu/MenuTemplate.h"

int FuzzMenuTemplate(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  THbtIniFile ini;
  if (!ini.Parse(bytes, QStringLiteral("fuzz.hbt"))) return 0;
  TMenu_Template t;
  QString error;
  if (!menu_storage::Read(ini, t, QStringLiteral("HBT"), {}, error)) return 0;
  // What was read writes a file that reads back to the same tree.
  THbtIniFile out;
  menu_storage::Write(out, t, QStringLiteral("HBT"));
  THbtIniFile again;
  if (!again.Parse(out.Serialize(), QStringLiteral("again.hbt"))) std::abort();
  TMenu_Template back;
  if (!menu_storage::Read(again, back, QStringLiteral("HBT"), {}, error)) std::abort();
  if (!PublishedEqual(t, back)) std::abort();
  return 0;
}
