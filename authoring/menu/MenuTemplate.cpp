/*
 * Holds a DVD menu template in memory, moves it to and from its INI file, copies it with its files
 * to another folder and estimates how long its menus play. Names, text styles and pages live in
 * three owned lists, and most queries are answered by walking them at call time. Paths are made
 * absolute against FPath after a load and turned relative again before CopyTemplate saves.
 * LoadFromFile can run twice, first for a preview without pages and later in full. Errors end up
 * in FLastError or go to Reporter, while the return value tells only success or failure.
 */
#include "authoring/menu/MenuTemplate.h"

#include <QFile>
#include <QSaveFile>
#include <map>

#include "authoring/menu/MenuStorage.h"
#include "dvd/subtitlestyle/TypeSettingList.h"
#include "foundation/locale/LocaleIds.h"
#include "foundation/system/LongPath.h"
#include "foundation/system/PathText.h"

namespace {
// Reading and writing both pass this root, so changing it would stop existing template files from
// being found under it.
const QString kRoot = QStringLiteral("HBT");

// Native spelling for comparing folders.
QString Canonical(const QString& p) {
  // Only the separators change, so both sides of a comparison have to go through here.
  QString s = p;
  s.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return s;
}
}  // namespace

TMenu_Template::TMenu_Template(TCollection* Collection)
    : TCollectionItem(Collection),
      Flocalized_names(std::make_unique<Tlocalized_names>(this)),
      FTypeSettings(std::make_unique<TTypeSettingList>(TSU_VIDEO)),
      Fpages(std::make_unique<TMenu_Scenes>(this, [](TCollection& c) { return std::make_unique<TMenu_Scene>(&c); })) {
  locale = static_cast<int32_t>(fenwix::platform::GetUserDefaultLCID());
}

// Defaulted here and not in the header, where TTypeSettingList is only declared: the unique_ptr
// needs the complete type to delete it.
TMenu_Template::~TMenu_Template() = default;

// Leaves locale, First, Reporter and the last error as they were.
void TMenu_Template::Clear() {
  Flocalized_names->Clear();
  FTypeSettings->Clear();
  Fpages->Clear();
  FPath.clear();
  file_name.clear();
}

// This test and the two below look at the pages on each call, so after a preview load, which skips
// the pages, they can't yet tell what the file offers.
bool TMenu_Template::has_main_menu() const {
  return Fpages->CountPagesWithContent(MenuLocations({ML_GO_CHAPTER_MENU, ML_GO_SETTINGS_MENU})) > 0;
}
bool TMenu_Template::has_chapter_menu() const {
  return Fpages->CountPagesWithContent(MenuLocations({ML_PLAY_CHAPTER})) > 0;
}
bool TMenu_Template::has_audio_menu() const {
  return Fpages->CountPagesWithContent(MenuLocations({ML_SET_AUD, ML_SET_STT})) > 0;
}

// An empty list gives an empty string. The language is looked up on each call, so a change of
// locale shows at once here, while the pages need Select_Locale.
QString TMenu_Template::friendly_name() const {
  if (Flocalized_names->Count() == 0) return {};
  return Flocalized_names->FindLocalizedName(locale)->template_name;
}

QString TMenu_Template::thumbnail() { return Flocalized_names->FindLocalizedName(locale)->Thumbnail; }

int TMenu_Template::cust_count() const {
  int n = 0;
  for (int p = 0; p < Fpages->Count(); ++p) {
    const TMenu_Scene* page = Fpages->Items(p);
    for (int b = 0; b < page->blocks().Count(); ++b)
      for (int g = 0; g < page->blocks().Items(b)->Gfx().Count(); ++g)
        n += page->blocks().Items(b)->Gfx().Items(g)->customizable();
    for (int a = 0; a < page->audios().Count(); ++a) n += page->audios().Items(a)->customizable();
  }
  return n;
}

// Dest may be null when only the count is wanted; otherwise its old contents are dropped first.
int TMenu_Template::get_available_locales(QStringList* Dest) const {
  if (Dest) {
    Dest->clear();
    for (int i = 0; i < Flocalized_names->Count(); ++i) Dest->append(Flocalized_names->Items(i)->locale_name);
  }
  return Flocalized_names->Count();
}

void TMenu_Template::Select_Locale() {
  for (int i = 0; i < Fpages->Count(); ++i) Fpages->Items(i)->Select_with_locale(locale);
}

// The order is names, pages, text styles. CopyTemplate pairs two of these lists by index, so the
// walk must give the same order before and after the paths change.
int TMenu_Template::Build_File_List(QStringList* Fl) const {
  int n = Flocalized_names->Build_File_List(Fl);
  for (int i = 0; i < Fpages->Count(); ++i) n += Fpages->Items(i)->Build_File_List(Fl);
  return n + FTypeSettings->Build_File_List(Fl);
}

// Without a Reporter the message is dropped.
void TMenu_Template::Report(const QString& text) const {
  if (Reporter) Reporter(text);
}

// file_name and FPath are not touched, here or in make_path_relative; CopyTemplate converts them
// itself.
void TMenu_Template::make_path_absolute(const QString& base) {
  FTypeSettings->make_path_absolute(base);
  Fpages->make_path_absolute(base);
  Flocalized_names->make_path_absolute(base);
}

void TMenu_Template::make_path_relative(const QString& base) {
  Flocalized_names->make_path_relative(base);
  FTypeSettings->make_path_relative(base);
  Fpages->make_path_relative(base);
}

// A preview needs at least one name to succeed, a full load at least one page. Every failure to
// open, parse or read leaves its text in FLastError.
bool TMenu_Template::LoadFromFile(bool OnlyForPreview) {
  if (Fully_loaded() && !OnlyForPreview) return true;
  FLastError.clear();
  // The preview has already read the text styles, so a full load after it skips them and keeps the
  // ones in memory, even if that load then fails.
  QSet<QString> skip;
  if (OnlyForPreview)
    skip.insert(QStringLiteral("pages"));
  else if (FTypeSettings->Count() > 0)
    skip.insert(QStringLiteral("TypeSettings"));
  bool ok = false;
  QFile f(file_name);
  THbtIniFile ini;
  if (!f.open(QIODevice::ReadOnly)) {
    FLastError = QStringLiteral("%1: %2").arg(file_name, f.errorString());
  } else if (f.size() > THbtIniFile::kMaxFileSize) {
    FLastError = QStringLiteral("%1: the file is larger than 16 MiB").arg(file_name);
  } else if (!ini.Parse(f.readAll(), file_name)) {
    FLastError = ini.Error();
  } else if (!menu_storage::Read(ini, *this, kRoot, skip, FLastError)) {
    // A broken template leaves nothing half read behind.
    Flocalized_names->Clear();
    Fpages->Clear();
    if (!skip.contains(QStringLiteral("TypeSettings"))) FTypeSettings->Clear();
  } else {
    ok = OnlyForPreview ? Flocalized_names->Count() > 0 : Fpages->Count() > 0;
  }
  // FPath has to be set before the paths are made absolute against it. After a failure it keeps
  // its earlier value.
  if (ok) FPath = ExtractFileDirPart(file_name, true);
  if (!FLastError.isEmpty()) Report(FLastError);
  make_path_absolute(FPath);
  return ok;
}

// Writes the paths as they stand, so a caller that wants a movable file makes them relative first.
// QSaveFile replaces the target only on commit, so a failed write keeps the old file. Exceptions
// come back as false.
bool TMenu_Template::SaveToFile() {
  try {
    if (!ForceDirectoriesLong(FPath)) return false;
    THbtIniFile ini;
    menu_storage::Write(ini, *this, kRoot);
    QSaveFile f(file_name);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = ini.Serialize();
    return f.write(bytes) == bytes.size() && f.commit();
  } catch (...) {
    return false;
  }
}

// Works on a copy, so this template keeps its own paths. The source list is taken while paths are
// still absolute; then they become relative, the file is saved in that form, and they are expanded
// against Dest for the second list. A file that can't be copied makes the result false, but the
// others are still copied.
bool TMenu_Template::CopyTemplate(const QString& Dest) {
  TMenu_Template copy;
  copy.Assign(*this);
  // Assign does not carry the Reporter over.
  copy.Reporter = Reporter;
  QStringList sources;
  copy.Build_File_List(&sources);
  const QString source_path = copy.FPath;
  copy.make_path_relative(source_path);
  copy.file_name = MakeRelativePath(source_path, copy.file_name);
  const QString dest = IncludeTrailingBackslash(Dest);
  const QString destRoot = Canonical(ExpandRelativePath(dest, QStringLiteral(".")));
  const auto insideDest = [&destRoot](const QString& path) {
    const QString p = Canonical(path);
    // The closing slash keeps a sibling out: with the root "C:/out", "C:/out2/a.png" doesn't match
    // "C:/out/". The size test refuses the folder itself.
    const QString root = destRoot.endsWith(QLatin1Char('/')) ? destRoot : destRoot + QLatin1Char('/');
    return p.startsWith(root) && p.size() > root.size();
  };
  bool result = true;
  // The template file itself must land inside Dest too.
  if (IsAbsoluteMenuPath(copy.file_name) || !insideDest(ExpandRelativePath(dest, copy.file_name)))
    copy.file_name = ExtractFileNamePart(copy.file_name);
  copy.FPath = dest;
  copy.file_name = ExpandRelativePath(dest, copy.file_name);
  if (!copy.SaveToFile()) result = false;
  copy.make_path_absolute(dest);
  QStringList destinations;
  copy.Build_File_List(&destinations);
  // Each source keeps its own destination; both lists come from the same walk.
  std::map<QString, QString> pairs;
  // A file used several times is copied once; emplace keeps its first destination.
  for (qsizetype i = 0; i < sources.size() && i < destinations.size(); ++i) pairs.emplace(sources[i], destinations[i]);
  QStringList written;
  for (const auto& [from, to] : pairs) {
    if (!FileExistsLong(from)) {
      // A missing source whose file name is TEXT is passed over without a message and doesn't
      // spoil the result.
      if (ExtractFileNamePart(from) != QLatin1String("TEXT")) {
        Report(QStringLiteral("File \"%1\" doesn't exist").arg(from));
        result = false;
      }
      continue;
    }
    if (!insideDest(to)) {
      Report(QStringLiteral("File \"%1\" would be copied outside \"%2\" and is left out").arg(from, dest));
      result = false;
      continue;
    }
    if (!ForceDirectoriesLong(ExtractFileDirPart(to, true)) || !CopyFileLong(from, to, false)) {
      result = false;
      continue;
    }
    written.append(to);
  }
  written.append(copy.file_name);
  const QString list_name = dest + QStringLiteral("filelist.txt");
  // Entries of an earlier filelist.txt are merged in, so copying several templates to one folder
  // builds a joint list. Sorting and removing duplicates keep it stable when the same copy is
  // repeated.
  QFile old(list_name);
  if (old.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : old.readAll().split('\n'))
      if (!line.trimmed().isEmpty()) written.append(QString::fromUtf8(line.trimmed()));
    old.close();
  }
  written.removeDuplicates();
  written.sort();
  QSaveFile list(list_name);
  if (list.open(QIODevice::WriteOnly)) {
    list.write(written.join(QLatin1Char('\n')).toUtf8() + '\n');
    if (!list.commit()) result = false;
  } else {
    result = false;
  }
  return result;
}

// Simulates paging: each shown page takes its buttons off the open counts until none is left. With
// one page of 4 chapter buttons, 10 chapters go 6, 2, -2, so its duration counts three times.
int64_t TMenu_Template::Estimate_duration(int nChapters, int nAudio, int nStt) const {
  const int count = Fpages->Count();
  if (count == 0) return 0;
  // A single chapter, or a single audio entry with nStt at 0, leaves nothing to choose and needs
  // no page.
  if (nChapters == 1) nChapters = 0;
  if (nAudio == 1 && nStt == 0) nAudio = 0;
  // A kind without any button could never be used up, and the loop below would not end.
  if (Fpages->CountButtonsAt(ML_PLAY_CHAPTER) == 0) nChapters = 0;
  if (Fpages->CountButtonsAt(ML_SET_AUD) == 0) nAudio = 0;
  if (Fpages->CountButtonsAt(ML_SET_STT) == 0) nStt = 0;
  int64_t total = 0;
  int n = 0;
  while (nChapters > 0 || nAudio > 0 || nStt > 0) {
    const TMenu_Scene* page = Fpages->Items(n);
    const TMenu_Buttons& b = page->buttons();
    const int c = b.CountButtonsAt(ML_PLAY_CHAPTER);
    if (nChapters > 0 && c > 0) {
      nChapters -= c;
      nAudio -= b.CountButtonsAt(ML_SET_AUD);
      nStt -= b.CountButtonsAt(ML_SET_STT);
      total += page->total_duration();
      // The second test therefore looks at the following page in the same pass, or at this one
      // again if there is only one.
      n = (n + 1) % count;
    }
    const TMenu_Buttons& b2 = Fpages->Items(n)->buttons();
    if ((nAudio > 0 || nStt > 0) && b2.CountButtonsAt(ML_SET_AUD) + b2.CountButtonsAt(ML_SET_STT) > 0) {
      nAudio -= b2.CountButtonsAt(ML_SET_AUD);
      nStt -= b2.CountButtonsAt(ML_SET_STT);
      nChapters -= b2.CountButtonsAt(ML_PLAY_CHAPTER);
      total += Fpages->Items(n)->total_duration();
    }
    n = (n + 1) % count;
  }
  // Pages of these styles are added once more, whatever the counts.
  for (int i = 0; i < count; ++i) {
    const EMenuStyle s = Fpages->Items(i)->style;
    if (s == MNUS_ROOT || s == MNUS_TRANSITION || s == MNUS_BONUS) total += Fpages->Items(i)->total_duration();
  }
  return total;
}

// Cycles through the title pages until every title has a button. With title pages of 4 and 2
// buttons, 10 titles go 6, 4, 0, so the first page counts twice and the second once.
int64_t TMenu_Template::Estimate_VMG_menus_duration(int nTitles) const {
  const int count = Fpages->Count();
  if (count == 0 || Fpages->CountButtonsAt(ML_PLAY_EPISODE) == 0) return 0;
  // Only title pages count; without episode buttons on one there is nothing to cycle.
  bool titlePageHasEpisodes = false;
  for (int i = 0; i < count; ++i)
    titlePageHasEpisodes |=
        Fpages->Items(i)->style == MNUS_TITLE && Fpages->Items(i)->buttons().CountButtonsAt(ML_PLAY_EPISODE) > 0;
  if (!titlePageHasEpisodes) return 0;
  int64_t total = 0;
  for (int n = 0; nTitles > 0; n = (n + 1) % count) {
    const TMenu_Scene* page = Fpages->Items(n);
    if (page->style != MNUS_TITLE) continue;
    total += page->total_duration();
    nTitles -= page->buttons().CountButtonsAt(ML_PLAY_EPISODE);
  }
  return total;
}

// Another type or the object itself is ignored. Reporter and the last error stay those of Dest.
void TMenu_Template::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<TMenu_Template*>(&Dest);
  if (!d || d == this) return;
  d->Fpages->Assign(*Fpages);
  d->FPath = FPath;
  d->Flocalized_names->Assign(*Flocalized_names);
  d->file_name = file_name;
  d->FTypeSettings->Assign(*FTypeSettings);
  d->locale = locale;
  d->First = First;
}

// Built once and shared by all templates. LoadFromFile names "TypeSettings" and "pages" in its
// skip set, so those spellings must stay in step.
const TMenuProps& TMenu_Template::PublishedProps() const {
  using C = TMenu_Template;
  static const TMenuProps props = [] {
    TMenuProp styles;
    styles.Name = QStringLiteral("TypeSettings");
    styles.Styles = [](const TPersistent& o) { return &static_cast<const C&>(o).TypeSettings(); };
    return TMenuProps{PublishedObject<C>("localized_names", &C::localized_names), styles,
                      PublishedObject<C>("pages", &C::pages),
                      PublishedValue<C>(
                          "First", [](const C& c) { return c.First; }, [](C& c, bool v) { c.First = v; })};
  }();
  return props;
}
