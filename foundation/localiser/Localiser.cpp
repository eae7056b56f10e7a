/*
 * Connects a program's texts with its translation files. Startup binds the live components to
 * catalogue entries, loads the originals and their settings, lists the translation files and
 * chooses one; that order matters, because the originals file supplies the folder and prefix for
 * the search. Selecting a file changes the catalogues, and PublishTranslations then hands
 * LocaliseText a finished snapshot, so other threads need not read the live catalogues. Registered
 * list widgets follow the file list and the selection through Notify.
 */
#include "foundation/localiser/Localiser.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QTimer>
#include <algorithm>

#include "foundation/locale/LocaliseText.h"
#include "foundation/locale/UnicodeIniFile.h"
#include "foundation/system/VersionInfo.h"
#include "platform/registry/Registry.h"

using fenwix::platform::Registry;

namespace {

const QString kOriginal = QStringLiteral("Original");
const QString kLocaleFileValue = QStringLiteral("locale_file");

// The localiser that serves LocaliseText; created and destroyed on the main thread.
TLocaliser* gServing = nullptr;

// A key that does not open and a registry exception both give an empty name, which ChooseLanguage
// takes as no stored choice.
QString ReadLocaleFile(fenwix::platform::RegRoot root, const QString& key) {
  try {
    Registry reg(root);
    if (reg.OpenKeyReadOnly(key)) return reg.ReadString(kLocaleFileValue);
  } catch (const fenwix::platform::ERegistryException&) {
    // A value of another type counts as none.
  }
  return {};
}

// False, not an exception, lets RememberChoice go on to the other root.
bool WriteLocaleFile(fenwix::platform::RegRoot root, const QString& key, const QString& value) {
  try {
    Registry reg(root);
    if (!reg.OpenKey(key, true)) return false;
    reg.WriteString(kLocaleFileValue, value);
    return true;
  } catch (const fenwix::platform::ERegistryException&) {
    return false;
  }
}

// Rows of a language-choice list carry their file.
constexpr int kFileRole = Qt::UserRole + 1;

// The address is stored as a number and used just for comparison. A row must therefore go before
// its file is freed, or a new file at the same address could match it.
QVariant FileData(TLocale_file* file) { return QVariant::fromValue(reinterpret_cast<quintptr>(file)); }

// Answers -1 for a file without a row and for a widget of another kind; Qt uses the same value for
// "no current row".
int RowOf(QWidget* list, TLocale_file* file) {
  if (auto* combo = qobject_cast<QComboBox*>(list)) return combo->findData(FileData(file), kFileRole);
  if (auto* box = qobject_cast<QListWidget*>(list)) {
    for (int i = 0; i < box->count(); ++i) {
      if (box->item(i)->data(kFileRole) == FileData(file)) return i;
    }
  }
  return -1;
}

void ShowNotification(QWidget* list, Tlocalenotification what, TLocale_file* file) {
  auto* combo = qobject_cast<QComboBox*>(list);
  auto* box = qobject_cast<QListWidget*>(list);
  // No file gives row -1, which clears the choice in the lnLocaleChange case.
  const int row = file ? RowOf(list, file) : -1;
  switch (what) {
    case lnAddLocale:
      // A file that already has a row is not added twice.
      if (!file || row >= 0) return;
      if (combo) combo->addItem(file->Display_string());
      if (combo) combo->setItemData(combo->count() - 1, FileData(file), kFileRole);
      if (box) {
        // Passing the box as parent appends the item and makes the box its owner.
        auto* item = new QListWidgetItem(file->Display_string(), box);
        item->setData(kFileRole, FileData(file));
      }
      return;
    case lnRemoveLocale:
      if (row < 0) return;
      if (combo) combo->removeItem(row);
      // takeItem hands the item over to the caller, so it has to be deleted here.
      if (box) delete box->takeItem(row);
      return;
    case lnLocaleChange:
      if (combo) combo->setCurrentIndex(row);
      if (box) {
        box->setCurrentRow(row);
        if (row < 0) box->clearSelection();
      }
      return;
  }
}

}  // namespace

TLocaliser::TLocaliser(QObject* form) : QObject(form) {
  prop_list.SetDefaults();
  // The first localiser serves LocaliseText. Later ones keep their own catalogues and selection,
  // but PublishTranslations does nothing for them.
  if (!gServing) gServing = this;
}

TLocaliser::~TLocaliser() {
  for (const QPointer<QWidget>& list : choiceLists_) {
    if (list) list->disconnect(this);
  }
  // Only the serving localiser withdraws the snapshot, so destroying another one leaves the
  // translations in force. No other localiser takes over its place.
  if (gServing == this) {
    gServing = nullptr;
    PublishLocaliseSnapshot(nullptr);
  }
}

void TLocaliser::StoredStringNotify(TStored_string& entry, TCollectionNotification action) {
  if (OnStoredStringNotify) OnStoredStringNotify(*this, entry, action);
}

int32_t TLocaliser::selected_code_page() const { return selected_ ? selected_->code_page : kSystemAnsiCodePage; }

fenwix::platform::LCID TLocaliser::selected_LCID() const {
  return selected_ ? selected_->LCID : fenwix::platform::GetUserDefaultLCID();
}

// An empty result means that there is no folder; FindLocaleFiles then lists nothing, and
// save_original without a file name writes nothing.
QString TLocaliser::TranslationFolder() const {
  if (folder_origin == SP_ABSOLUTE) return folder_name.isEmpty() ? QString() : QDir::cleanPath(folder_name);
  const QString base = SpecialPath(folder_origin, QString(), QString());
  if (base.isEmpty()) return {};
  return JoinPathNoCase(QDir::cleanPath(base), folder_name);
}

// Puts startup off until the event loop runs or the program becomes active, so components created
// after this call are bound as well. The flag is tested again inside the lambda, because Loaded
// may be called twice, or HotLanguageSwitch may run, before the delayed start.
void TLocaliser::Loaded() {
  if (startupDone_) return;
  const auto start = [this] {
    if (startupDone_) return;
    startupDone_ = true;
    RunStartup();
  };
  // A program without a screen (a core application) is never activated: start now.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
      QGuiApplication::applicationState() == Qt::ApplicationActive) {
    // With this as context, the call is dropped if the localiser is destroyed first.
    QTimer::singleShot(0, this, start);
    return;
  }
  // The handler has to end its own connection, which exists only once connect has returned; the
  // shared holder lets it see the value assigned later.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection =
      connect(qApp, &QGuiApplication::applicationStateChanged, this, [start, connection](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) return;
        QObject::disconnect(*connection);
        start();
      });
}

void TLocaliser::HotLanguageSwitch() {
  // Set first, so a start still waiting from Loaded does nothing. Unlike Loaded, this runs the
  // whole startup on every call.
  startupDone_ = true;
  RunStartup();
}

void TLocaliser::RunStartup() {
  bool editMode = false;
  if (OnInit) OnInit(*this, editMode);
  // load_original binds again after reading a file, but it returns early without one, and the save
  // below comes before it.
  BindComponents();
  // Leaves out the first argument, the program itself.
  const QStringList arguments = QCoreApplication::arguments().mid(1);
  if (arguments.contains(QStringLiteral("/co")) || arguments.contains(QStringLiteral("-co"))) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
    const QString path = save_original(QString());
    // The path is empty when saving failed, and the handler is called in that case too.
    if (OnFileSaved) OnFileSaved(*this, path);
  }
  if (OnInitDone) OnInitDone(*this);
  // Must come before the search: the originals file may change folder_name, folder_origin,
  // file_prefix and reg_key, which the next steps use.
  load_original(QString());
  FindLocaleFiles();
  if (OnLocaleFilesParsed) OnLocaleFilesParsed(*this);
  if (auto_load_effective()) ChooseLanguage();
  // Needed even when no language was chosen, since set_selected publishes only when the selection
  // changes.
  PublishTranslations();
}

void TLocaliser::BindComponents() {
  QList<QObject*> roots;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    for (QWidget* w : QApplication::topLevelWidgets()) roots << w;
  for (QObject* child : QCoreApplication::instance()->children()) {
    if (!child->isWidgetType()) roots << child;
  }
  // findChildren gives the descendants but not the root, so the root is bound separately. A window
  // with a parent can be met twice, which does no harm because binding it again sets the same
  // entries.
  for (QObject* root : roots) {
    BindComponent(root);
    for (QObject* child : root->findChildren<QObject*>(QString(), Qt::FindChildrenRecursively)) BindComponent(child);
  }
}

// Tries every property rule on the component and handles three shapes: a string list, a collection
// and a single value. It looks entries up by search name and never adds any, so the catalogues
// must be filled first. A bound entry gets the component as its source.
void TLocaliser::BindComponent(QObject* component) {
  if (component == this) return;
  for (int r = 0; r < prop_list.Count(); ++r) {
    const Tsaved_prop& rule = prop_list.Items(r);
    if (!rule.Accept(component)) continue;
    if (rule.kind == PROP_STRINGS) {
      const std::optional<TPublishedProp> prop = FindPublishedProp(component, rule.name);
      const QStringList lines = rule.Get_original_list(component);
      for (int i = 0; i < lines.size(); ++i) {
        Tin_comp_string* entry = in_comps.Find(rule.Get_original_SearchName(component, i));
        if (!entry) continue;
        entry->source = component;
        // For string lists an obsolete entry is revived only if its line carries an object;
        // otherwise it stays obsolete although its source is set.
        if (!entry->obsolete || (prop && prop->LineHasObject(i))) entry->obsolete = false;
      }
      continue;
    }
    if (const std::optional<TPublishedProp> collection = rule.get_collection(component)) {
      for (int i = 0; i < collection->ItemCount(); ++i) {
        // Empty items are skipped but still counted, so the search names of the items after them
        // do not shift.
        if (rule.Get_collection_Item_value(*collection, i).isEmpty()) continue;
        if (Tin_comp_string* entry = in_comps.Find(rule.Get_original_SearchName(component, i))) {
          entry->source = component;
          entry->obsolete = false;
        }
      }
      continue;
    }
    const QString value = rule.Get_original_value(component);
    // The text "###" is treated like an empty value and leaves the entry unbound.
    if (value.isEmpty() || value == QLatin1String("###")) continue;
    // The index -1 marks a single value, in contrast to the line and item numbers from 0 used
    // above.
    if (Tin_comp_string* entry = in_comps.Find(rule.Get_original_SearchName(component, -1))) {
      entry->source = component;
      entry->obsolete = false;
    }
  }
}

QString TLocaliser::FindOwnOriginalsFile() const {
  // Only this program's own file: the programs share one folder.
  const QStringList found = MatchingFiles(program_folder, file_prefix + QStringLiteral("original.ini"));
  // The first file with an "Original" section wins. A missing revision reads as 0 and is accepted,
  // a negative one is not.
  for (const QString& path : found) {
    TUnicodeIniFile ini;
    if (ini.LoadFromFile(path) && ini.SectionExists(kOriginal) &&
        ini.ReadInteger(kOriginal, QStringLiteral("revision"), 0) >= 0) {
      return path;
    }
  }
  return {};
}

bool TLocaliser::load_original(const QString& fileName) {
  const QString path = fileName.isEmpty() ? FindOwnOriginalsFile() : fileName;
  if (path.isEmpty()) return false;
  TUnicodeIniFile ini;
  // Nothing has been changed up to here, so a failed load keeps the present settings and
  // catalogues.
  if (!ini.LoadFromFile(path) || !ini.SectionExists(kOriginal)) return false;
  // Settings missing from the file keep their value, as with the folder, prefix and registry key
  // below. The save date and exe_rev have no such fallback and become invalid or empty.
  revision = ini.ReadInteger(kOriginal, QStringLiteral("revision"), revision);
  original_date = EnUsDateTimeFromText(ini.ReadString(kOriginal, QStringLiteral("save_date")));
  original_date_locale = ini.ReadString(kOriginal, QStringLiteral("save_date_locale"));
  folder_name = ini.ReadString(kOriginal, QStringLiteral("folder_name"), folder_name);
  folder_origin =
      SpecialPathFromIdentifier(ini.ReadString(kOriginal, QStringLiteral("folder_origin"))).value_or(folder_origin);
  file_prefix = ini.ReadString(kOriginal, QStringLiteral("file_prefix"), file_prefix);
  reg_key = ini.ReadString(kOriginal, QStringLiteral("reg_key"), reg_key);
  exe_rev = ini.ReadString(kOriginal, QStringLiteral("exe_rev"));
  in_code.Load_original(ini);
  in_comps.Load_original(ini);
  // Has to follow the two loads, because binding finds only entries that are already in the
  // catalogues.
  BindComponents();
  PublishTranslations();
  return true;
}

// Answers the path written, or an empty text on failure. A given fileName is used as it is;
// otherwise the prefix "app_" gives "app_original.ini" in the translation folder.
QString TLocaliser::save_original(const QString& fileName) {
  const QString folder = TranslationFolder();
  QString path = !fileName.isEmpty() ? fileName
                 : folder.isEmpty()  ? QString()
                                     : QDir(folder).filePath(file_prefix + QStringLiteral("original.ini"));
  if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) return {};
  const QDateTime now = QDateTime::currentDateTime();
  QString version;
  GetFileVersionText(QString(), version);
  TUnicodeIniFile ini;
  ini.WriteInteger(kOriginal, QStringLiteral("revision"), revision);
  ini.WriteString(kOriginal, QStringLiteral("save_date"), EnUsDateTimeText(now));
  ini.WriteString(kOriginal, QStringLiteral("save_date_locale"), UserDateTimeText(now));
  ini.WriteString(kOriginal, QStringLiteral("folder_name"), folder_name);
  ini.WriteString(kOriginal, QStringLiteral("file_prefix"), file_prefix);
  ini.WriteString(kOriginal, QStringLiteral("reg_key"), reg_key);
  ini.WriteString(kOriginal, QStringLiteral("folder_origin"), SpecialPathIdentifier(folder_origin));
  ini.WriteString(kOriginal, QStringLiteral("exe_rev"),
                  QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(" (") + version +
                      QLatin1Char(')'));
  in_code.Save_original(ini);
  in_comps.Save_original(ini);
  if (!ini.SaveToFile(path)) return {};
  // Set after the write, so a failed save keeps the name of the last file written.
  original_file_name = path;
  return path;
}

void TLocaliser::FindLocaleFiles() {
  const TLocale_file* before = selected_;
  // The rows go while the files still exist, then the selection is cleared, and only then are the
  // files freed; otherwise rows and selected_ would hold addresses of deleted objects.
  for (int i = 0; i < locale_files.Count(); ++i) Notify(lnRemoveLocale, &locale_files.Items(i));
  // Assigned directly, not through set_selected: no handler is asked and the catalogues keep their
  // present texts until another file is selected.
  selected_ = nullptr;
  if (before) Notify(lnLocaleChange, nullptr);
  locale_files.Clear();
  const QString folder = TranslationFolder();
  if (folder.isEmpty()) return;
  for (const QString& path : MatchingFiles(folder, file_prefix + QStringLiteral("*.ini"))) {
    auto file = std::make_unique<TLocale_file>(*this);
    // The pattern also matches the originals file, which save_original writes with the same
    // prefix. It has no "Locale" section with the Ident, so Load refuses it.
    if (!file->Load(path)) continue;
    bool allowed = true;
    if (OnLocaleFileFound) OnLocaleFileFound(*this, *file, allowed);
    if (!allowed) continue;
    // Added before the notification, so the rows store the address of the file the list now owns.
    Notify(lnAddLocale, &locale_files.Add(std::move(file)));
  }
}

void TLocaliser::ChooseLanguage() {
  // The machine-wide name comes before the user's own.
  QString name = ReadLocaleFile(fenwix::platform::HKEY_LOCAL_MACHINE, reg_key);
  if (name.isEmpty()) name = ReadLocaleFile(fenwix::platform::HKEY_CURRENT_USER, reg_key);
  // The locale is tried only when no name is stored. A stored name that matches no file goes to
  // OnAutoLoadFailed without a search by locale.
  const bool chosen = name.isEmpty() ? locale_files.Select(fenwix::platform::LCID{0}) : locale_files.Select(name);
  if (!chosen && OnAutoLoadFailed) OnAutoLoadFailed(*this, name);
}

void TLocaliser::RememberChoice(const QString& fileName) {
  // The user's key is tried first; the machine-wide one is written only when that fails.
  if (!WriteLocaleFile(fenwix::platform::HKEY_CURRENT_USER, reg_key, fileName)) {
    WriteLocaleFile(fenwix::platform::HKEY_LOCAL_MACHINE, reg_key, fileName);
  }
}

void TLocaliser::set_selected(TLocale_file* file) {
  // Choosing the selected file again does nothing, so it is not read from disk a second time.
  if (file == selected_) return;
  bool allowed = true;
  // The handler is asked before anything changes, so a refusal leaves lists, catalogues and
  // selection as they were.
  if (OnLocaleFileChanging) OnLocaleFileChanging(*this, selected_, file, allowed);
  if (!allowed) return;
  // Set before the lists are told: if a list reacts by choosing the same file, the call ends at
  // the first line of this method.
  selected_ = file;
  Notify(lnLocaleChange, file);
  if (file) {
    in_code.remove_obsolete();
    in_comps.remove_obsolete();
    // A file that fails to apply stays selected, with Valid cleared and the original texts
    // restored.
    if (file->Apply()) {
      in_code.update_locale(false);
      in_comps.update_locale(false);
    } else {
      in_code.restore_original();
      in_comps.restore_original();
    }
    if (auto_load_effective()) RememberChoice(file->file_name());
  } else {
    restore_original();
  }
  // Comes before OnLocaleFileChanged, so a handler that calls LocaliseText already gets the new
  // language.
  PublishTranslations();
  if (OnLocaleFileChanged) OnLocaleFileChanged(*this, file);
}

// Reads the live catalogue, not the snapshot, so it belongs on the thread that changes the
// catalogues. A text without an applicable translation is returned unchanged.
QString TLocaliser::localise(const QString& text) const {
  const Tin_code_string* entry = in_code.Find(text);
  return entry && entry->OkToApply() ? entry->locale : text;
}

void TLocaliser::PublishTranslations() const {
  if (gServing != this) return;
  // A new map is built for each change and the published one is left alone, so threads still
  // reading the old snapshot are not disturbed.
  auto snapshot = std::make_shared<TLocaliseSnapshot>();
  for (int i = 0; i < in_code.Count(); ++i) {
    const Tin_code_string& entry = in_code.Items(i);
    if (entry.OkToApply()) {
      snapshot->insert(entry.original(), entry.locale);
    } else {
      // When two entries have the same original, the last one decides: if it is not applicable,
      // the translation put in by the earlier one is taken out again.
      snapshot->remove(entry.original());
    }
  }
  PublishLocaliseSnapshot(std::move(snapshot));
}

// The caller owns the result; it is neither saved nor in locale_files.
std::unique_ptr<TLocale_file> TLocaliser::build_translation_file(fenwix::platform::LCID lcid) {
  auto file = std::make_unique<TLocale_file>(*this);
  file->SetLocaleDefaults(lcid);
  return file;
}

// The new file gets the catalogues as they stand now. It is not added to locale_files, so it
// appears in the lists after the next FindLocaleFiles.
QString TLocaliser::Generate_translation_file(fenwix::platform::LCID lcid) {
  std::unique_ptr<TLocale_file> file = build_translation_file(lcid);
  if (!file->Save()) return {};
  if (OnFileSaved) OnFileSaved(*this, file->FQfile_name);
  return file->FQfile_name;
}

// Changes the texts but not the selection; the lists go on showing the selected file.
void TLocaliser::restore_original() {
  in_code.restore_original();
  in_comps.restore_original();
  PublishTranslations();
}

void TLocaliser::remove_obsolete() {
  in_code.remove_obsolete();
  in_comps.remove_obsolete();
  // Without this the snapshot would go on answering for entries that have just been dropped.
  PublishTranslations();
}

void TLocaliser::Notify(Tlocalenotification what, TLocale_file* file) {
  for (const QPointer<QWidget>& list : choiceLists_) {
    if (list) ShowNotification(list, what, file);
  }
}

void TLocaliser::RegisterLanguageChoice(QWidget* list) {
  // A second registration is ignored, as it would fill and notify the widget twice.
  if (!list || std::find(choiceLists_.begin(), choiceLists_.end(), list) != choiceLists_.end()) return;
  choiceLists_.emplace_back(list);
  connect(list, &QObject::destroyed, this, [this, list] {
    // The QPointer may already be null when destroyed is emitted, hence both tests. The raw
    // pointer is compared but never dereferenced, since the widget is going away.
    std::erase_if(choiceLists_, [list](const QPointer<QWidget>& p) { return p.isNull() || p.data() == list; });
  });
  // Brings a late list up to date: first the files, then the selection, which needs its row to
  // exist. Lists registered earlier are not told again.
  for (int i = 0; i < locale_files.Count(); ++i) ShowNotification(list, lnAddLocale, &locale_files.Items(i));
  ShowNotification(list, lnLocaleChange, selected_);
}

void TLocaliser::UnregisterLanguageChoice(QWidget* list) {
  const auto it = std::find(choiceLists_.begin(), choiceLists_.end(), list);
  if (it == choiceLists_.end()) return;
  choiceLists_.erase(it);
  // Drops the destroyed connection, so registering the same widget again does not leave two of
  // them.
  list->disconnect(this);
  // The rows hold file addresses that no later notification would remove from this widget, so they
  // are cleared here.
  if (auto* combo = qobject_cast<QComboBox*>(list)) combo->clear();
  if (auto* box = qobject_cast<QListWidget*>(list)) box->clear();
}
