#include "apps/manager/project/ExtensionFilter.h"

#include <QStringList>
#include <algorithm>

namespace {

struct TDisplayPair {
  QString Text, Mask;
};

QString MaskOf(const QStringList& extensions) {
  QStringList masks;
  for (const QString& e : extensions) masks << QStringLiteral("*.") + e;
  return masks.join(QStringLiteral("; "));
}

void SortExtensions(QStringList& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  list.erase(std::unique(list.begin(), list.end(),
                         [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }),
             list.end());
}

// Format("%s", [a, b]) is a; Format("%s%s", [a, b]) is a + b.
QString ApplyTemplate(bool withExtension, const QString& text, const QString& mask) {
  return withExtension ? text + QStringLiteral(" (") + mask + QLatin1Char(')') : text;
}

}  // namespace

TExtensionTypes MakeExtensionTypes(std::initializer_list<int> members) {
  TExtensionTypes t;
  for (int m : members) t.set(static_cast<std::size_t>(m));
  return t;
}

QString FilterExtensionOf(const QString& aFileName) {
  const qsizetype dot = aFileName.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : aFileName.mid(dot + 1);
}

bool MatchMask(const QString& Extension, const QString& Mask) {
  qsizetype e = 0, m = 0;
  while (e < Extension.size() && m < Mask.size()) {
    if (Mask[m] == QLatin1Char('*')) return true;
    if (Mask[m] != QLatin1Char('?') && Mask[m].toLower() != Extension[e].toLower()) return false;
    ++e;
    ++m;
  }
  return e == Extension.size() && m == Mask.size();
}

TExtensionFilter::~TExtensionFilter() { Clear(); }

void TExtensionFilter::Clear() {
  FExtensionList.clear();
  FExtensiongroup.clear();
}

int TExtensionFilter::Compare(const QString& a, const QString& b) const { return a.compare(b, Qt::CaseInsensitive); }

TExtensiongroup* TExtensionFilter::FindExtensiongroup(const void* Opaque) const {
  if (!Opaque) return nullptr;
  for (const auto& g : FExtensiongroup)
    if (g->Opaque == Opaque) return g.get();
  return nullptr;
}

TExtensiongroup* TExtensionFilter::FindExtensiongroup(const QString& Description) const {
  for (const auto& g : FExtensiongroup)
    if (Compare(g->Description, Description) == 0) return g.get();
  return nullptr;
}

TExtensionEntry* TExtensionFilter::FindExtensionEntry(const QString& Extension) const {
  for (const auto& e : FExtensionList)
    if (Compare(e->Extension, Extension) == 0) return e.get();
  return nullptr;
}

TExtensiongroup* TExtensionFilter::RegisterExtensiongroup(const QString& Description, const void* Opaque) {
  TExtensiongroup* g = FindExtensiongroup(Opaque);
  if (!g) g = FindExtensiongroup(Description);
  if (!g) {
    FExtensiongroup.push_back(std::make_unique<TExtensiongroup>());
    g = FExtensiongroup.back().get();
  }
  g->Description = Description;
  g->Opaque = Opaque;
  return g;
}

void TExtensionFilter::RemoveGroups(const std::function<bool(const TExtensiongroup&)>& which) {
  for (auto it = FExtensiongroup.begin(); it != FExtensiongroup.end();) {
    if (!which(**it)) {
      ++it;
      continue;
    }
    for (auto& e : FExtensionList)
      if (e->Extensiongroup == it->get()) e->Extensiongroup = nullptr;
    it = FExtensiongroup.erase(it);
  }
}

void TExtensionFilter::UnregisterExtensiongroup(const QString& Description) {
  RemoveGroups([&](const TExtensiongroup& g) { return Compare(g.Description, Description) == 0; });
}

void TExtensionFilter::UnregisterExtensiongroup(const TExtensiongroup* group) {
  RemoveGroups([&](const TExtensiongroup& g) { return &g == group; });
}

void TExtensionFilter::UnregisterExtensiongroupByOpaque(const void* Opaque) {
  RemoveGroups([&](const TExtensiongroup& g) { return g.Opaque == Opaque; });
}

void TExtensionFilter::RegisterExtension(const QString& Extension, const QString& Description,
                                         const TExtensionTypes& ExtTypes, TExtensiongroup* Extgroup,
                                         bool ReplaceExisting) {
  if (Extension.isEmpty()) return;
  TExtensionEntry* e = FindExtensionEntry(Extension);
  if (e) {
    if (!ReplaceExisting) return;
    if (e->Extensiongroup) --e->Extensiongroup->Count;
  } else {
    FExtensionList.push_back(std::make_unique<TExtensionEntry>());
    e = FExtensionList.back().get();
  }
  e->Extension = Extension;
  e->Description = Description;
  e->ExtensionTypes = ExtTypes;
  e->Extensiongroup = Extgroup;
  if (Extgroup) ++Extgroup->Count;
}

void TExtensionFilter::UnregisterExtension(const QString& Extension) {
  const auto it = std::find_if(FExtensionList.begin(), FExtensionList.end(),
                               [&](const auto& e) { return Compare(e->Extension, Extension) == 0; });
  if (it == FExtensionList.end()) return;
  if ((*it)->Extensiongroup) --(*it)->Extensiongroup->Count;
  FExtensionList.erase(it);
}

const TExtensionEntry* TExtensionFilter::FindMatch(const QString& aFileName,
                                                   const std::function<bool(const TExtensionEntry&)>& accept) const {
  if (!aFileName.contains(QLatin1Char('.'))) return nullptr;
  const QString ext = FilterExtensionOf(aFileName);
  for (const auto& e : FExtensionList)
    if (e->Enabled && accept(*e) && MatchMask(ext, e->Extension)) return e.get();
  return nullptr;
}

TExtensionTypes TExtensionFilter::GetExtensionTypes(const QString& aFileName) const {
  const TExtensionEntry* e = FindMatch(aFileName, [](const TExtensionEntry&) { return true; });
  return e ? e->ExtensionTypes : TExtensionTypes{};
}

bool TExtensionFilter::Matches(const QString& aFileName) const { return Matches(aFileName, nullptr); }

bool TExtensionFilter::Matches(const QString& aFileName, const void* ExtgroupOpaque) const {
  return FindMatch(aFileName, [&](const TExtensionEntry& e) {
           return !ExtgroupOpaque || (e.Extensiongroup && e.Extensiongroup->Opaque == ExtgroupOpaque);
         }) != nullptr;
}

bool TExtensionFilter::Matches(const QString& aFileName, const TExtensionTypes& ExtTypes,
                               const void* ExtgroupOpaque) const {
  return FindMatch(aFileName, [&](const TExtensionEntry& e) {
           return (e.ExtensionTypes & ExtTypes).any() &&
                  (!ExtgroupOpaque || (e.Extensiongroup && e.Extensiongroup->Opaque == ExtgroupOpaque));
         }) != nullptr;
}

QString TExtensionFilter::BuildExtFilter(TExtensionTypes ExtTypes, TFilterSortType SortType, TFilterOptions Options,
                                         const void* ExtgroupOpaque) const {
  if (ExtTypes.none()) ExtTypes = MakeExtensionTypes({1, 2, 3, 4});
  const auto qualifies = [&](const TExtensionEntry& e) {
    return (e.ExtensionTypes & ExtTypes).any() || e.ExtensionTypes.none();
  };
  const bool sortExtensions = SortType == fstBoth || SortType == fstExtension;
  const bool withExtension = Options.Has(foIncludeExtension);
  std::vector<TDisplayPair> pairs;
  QStringList combined;

  if (Options.Has(foCompactByGroup)) {
    for (const auto& g : FExtensiongroup) {
      if (ExtgroupOpaque && g->Opaque != ExtgroupOpaque) continue;
      QStringList exts;
      for (const auto& e : FExtensionList)
        if (e->Extensiongroup == g.get() && qualifies(*e)) exts << e->Extension;
      if (exts.isEmpty()) continue;
      if (sortExtensions) SortExtensions(exts);
      combined << exts;
      pairs.push_back({g->Description, MaskOf(exts)});
    }
    if (!ExtgroupOpaque) {
      for (const auto& e : FExtensionList) {
        if (e->Extensiongroup || !qualifies(*e)) continue;
        combined << e->Extension;
        pairs.push_back({e->Description.isEmpty() ? e->Extension + QStringLiteral(" files") : e->Description,
                         MaskOf({e->Extension})});
      }
    }
  } else {
    for (const auto& e : FExtensionList) {
      if (!qualifies(*e)) continue;
      QString text = e->Description;
      if (text.isEmpty() && e->Extensiongroup) text = e->Extensiongroup->Description;
      if (text.isEmpty()) text = e->Extension + QStringLiteral(" files");
      combined << e->Extension;
      pairs.push_back({text, MaskOf({e->Extension})});
    }
  }
  if (SortType == fstBoth || SortType == fstDescription)
    std::stable_sort(pairs.begin(), pairs.end(), [](const TDisplayPair& a, const TDisplayPair& b) {
      return a.Text.compare(b.Text, Qt::CaseInsensitive) < 0;
    });

  QString out;
  if (Options.Has(foIncludeAll)) {
    if (sortExtensions) SortExtensions(combined);
    out += AllFilesString + QLatin1Char('|') + MaskOf(combined) + QLatin1Char('|');
  }
  for (const TDisplayPair& p : pairs)
    out += ApplyTemplate(withExtension, p.Text, p.Mask) + QLatin1Char('|') + p.Mask + QLatin1Char('|');
  if (Options.Has(foIncludeAnyFiles))
    out += ApplyTemplate(withExtension, AnyFilesString, QStringLiteral("*.*")) + QStringLiteral("|*.*|");
  if (out.endsWith(QLatin1Char('|'))) out.chop(1);
  return out;
}

QString QtFileDialogFilter(const QString& extFilter) {
  const QStringList parts = extFilter.split(QLatin1Char('|'));
  QStringList items;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QStringLiteral("; "), QStringLiteral(" "));
    QString text = parts[i];
    text.replace(QStringLiteral("; "), QStringLiteral(" "));
    if (!text.contains(QLatin1Char('('))) text += QStringLiteral(" (") + patterns + QLatin1Char(')');
    items << text;
  }
  return items.join(QStringLiteral(";;"));
}
