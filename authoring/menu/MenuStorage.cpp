#include "authoring/menu/MenuStorage.h"

#include "authoring/menu/MenuProps.h"
#include "authoring/menu/MenuStyleProps.h"
#include "dvd/subtitlestyle/TypeSettingList.h"

namespace menu_storage {
namespace {

const QString kCount = QStringLiteral("Count");

QString ItemPath(const QString& path, int i) { return path + QStringLiteral("\\Item") + QString::number(i); }
QString SubPath(const QString& path, const QString& name) { return path + QLatin1Char('\\') + name; }

void WriteStyles(THbtIniFile& file, const TTypeSettingList& list, const QString& path) {
  file.Section(path).Add(kCount, QString::number(list.Count()));
  for (int i = 0; i < list.Count(); ++i) {
    THbtIniFile::TSection& s = file.Section(ItemPath(path, i));
    for (const auto& [name, value] : StyleValues(*list.Items(i))) s.Add(name, value);
  }
}

class TReader {
 public:
  TReader(const THbtIniFile& file, const QSet<QString>& skip) : FFile(file), FSkip(skip) {}

  bool Read(TPersistent& obj, const QString& path) {
    if (++FObjects > kMaxObjects) return Fail(0, QStringLiteral("more than %1 objects").arg(kMaxObjects));
    const THbtIniFile::TSection* s = FFile.Find(path);
    auto* collection = dynamic_cast<TCollection*>(&obj);
    int count = 0;
    if (collection) {
      collection->Clear();
      if (const THbtIniFile::TEntry* e = s ? s->Find(kCount) : nullptr) {
        const auto n = TPropText<int32_t>::FromText(e->Value);
        if (!n || *n < 0 || *n > kMaxItemsPerCollection)
          return Fail(
              e->Line,
              QStringLiteral("the count \"%1\" is not one of 0 to %2").arg(e->Value).arg(kMaxItemsPerCollection));
        count = *n;
      }
    }
    if (const auto* published = dynamic_cast<const IPublished*>(&obj)) {
      for (const TMenuProp& p : published->PublishedProps()) {
        if (p.IsValue()) {
          const THbtIniFile::TEntry* e = s ? s->Find(p.Name) : nullptr;
          if (!e) {
            if (p.Default) p.Set(obj, *p.Default);
          } else if (!p.Set(obj, e->Value)) {
            return Fail(e->Line, QStringLiteral("\"%1\" is not a value of %2").arg(e->Value, p.Name));
          }
        } else if (FSkip.contains(p.Name)) {
          continue;
        } else if (p.Styles) {
          if (!ReadStyles(*p.Styles(obj), SubPath(path, p.Name))) return false;
        } else if (!Read(*p.Object(obj), SubPath(path, p.Name))) {
          return false;
        }
      }
    }
    for (int i = 0; i < count; ++i)
      if (!Read(*collection->Add(), ItemPath(path, i))) return false;
    return true;
  }

  QString Error;

 private:
  bool Fail(int line, const QString& text) {
    Error = FFile.Message(line, text);
    return false;
  }

  bool ReadStyles(TTypeSettingList& list, const QString& path) {
    list.Clear();
    const THbtIniFile::TSection* s = FFile.Find(path);
    const THbtIniFile::TEntry* e = s ? s->Find(kCount) : nullptr;
    if (!e) return true;
    const auto n = TPropText<int32_t>::FromText(e->Value);
    if (!n || *n < 0 || *n > kMaxItemsPerCollection)
      return Fail(e->Line,
                  QStringLiteral("the count \"%1\" is not one of 0 to %2").arg(e->Value).arg(kMaxItemsPerCollection));
    for (int i = 0; i < *n; ++i) {
      if (++FObjects > kMaxObjects) return Fail(0, QStringLiteral("more than %1 objects").arg(kMaxObjects));
      TTypeSettingEntry* style = list.Add();
      const THbtIniFile::TSection* item = FFile.Find(ItemPath(path, i));
      if (!item) continue;
      for (const THbtIniFile::TEntry& v : item->Entries)
        if (!SetStyleValue(*style, v.Key, v.Value))
          return Fail(v.Line, QStringLiteral("\"%1\" is not a value of %2").arg(v.Value, v.Key));
    }
    return true;
  }

  const THbtIniFile& FFile;
  const QSet<QString>& FSkip;
  int FObjects = 0;
};

}  // namespace

void Write(THbtIniFile& file, const TPersistent& obj, const QString& path) {
  const auto* collection = dynamic_cast<const TCollection*>(&obj);
  const auto* published = dynamic_cast<const IPublished*>(&obj);
  {
    THbtIniFile::TSection& s = file.Section(path);
    if (collection) s.Add(kCount, QString::number(collection->Count()));
    if (published)
      for (const TMenuProp& p : published->PublishedProps())
        if (p.IsValue() && !p.IsDefault(obj)) s.Add(p.Name, p.Get(obj));
  }
  if (published)
    for (const TMenuProp& p : published->PublishedProps()) {
      if (p.Styles)
        WriteStyles(file, *p.Styles(obj), SubPath(path, p.Name));
      else if (p.Object)
        Write(file, *p.Object(obj), SubPath(path, p.Name));
    }
  if (collection)
    for (int i = 0; i < collection->Count(); ++i) Write(file, *collection->Item(i), ItemPath(path, i));
}

bool Read(const THbtIniFile& file, TPersistent& obj, const QString& path, const QSet<QString>& skip, QString& error) {
  TReader reader(file, skip);
  const bool ok = reader.Read(obj, path);
  if (!ok) error = reader.Error;
  return ok;
}

}  // namespace menu_storage
