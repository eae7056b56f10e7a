#pragma once
// The localiser of a program: it owns the in-code and component catalogues and the
// property rules, binds component entries to the live components, finds the
// program's translation files, applies the chosen one (remembered in the registry
// as "locale_file") and serves LocaliseText. The first localiser created in a
// process serves LocaliseText until it is destroyed.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "foundation/locale/BaseFolders.h"
#include "foundation/localiser/LocaleFile.h"
#include "foundation/localiser/SavedProps.h"
#include "foundation/localiser/StoredStrings.h"

enum Tlocalenotification { lnAddLocale, lnRemoveLocale, lnLocaleChange };

class ILocaliser {
 public:
  virtual ~ILocaliser() = default;
  virtual QString localise(const QString& text) const = 0;
};

class TLocaliser : public QObject, public ILocaliser, public TCatalogueOwner {
  Q_OBJECT

 public:
  explicit TLocaliser(QObject* form);
  ~TLocaliser() override;

  Tsaved_props prop_list;
  Tin_code_strings in_code{this};
  Tin_comps_strings in_comps{this};
  int32_t revision = 0;
  QString folder_name;
  Tspecial_Path folder_origin = SP_EXELOCATION;
  QString file_prefix;
  QString reg_key;
  bool auto_load = true;
  // Where the originals file of the start-up is looked for: the program's folder.
  QString program_folder = ProgramFolder();

  std::function<void(TLocaliser&, bool& EditMode)> OnInit;
  std::function<void(TLocaliser&)> OnInitDone;
  std::function<void(TLocaliser&, TLocale_file&, bool& Allowed)> OnLocaleFileFound;
  std::function<void(TLocaliser&)> OnLocaleFilesParsed;
  std::function<void(TLocaliser&, TLocale_file* oldFile, TLocale_file* newFile, bool& Allowed)> OnLocaleFileChanging;
  std::function<void(TLocaliser&, TLocale_file*)> OnLocaleFileChanged;
  std::function<void(TLocaliser&, const QString& fileName)> OnFileSaved;
  std::function<void(TLocaliser&, const QString& fileName)> OnAutoLoadFailed;
  std::function<void(TLocaliser&, TStored_string&, TCollectionNotification)> OnStoredStringNotify;

  TLocale_files locale_files{*this};
  TLocale_file* selected() const { return selected_; }
  // Chooses a translation file (nullptr: none) and applies it.
  void set_selected(TLocale_file* file);
  int32_t selected_code_page() const;
  fenwix::platform::LCID selected_LCID() const;
  QString original_file_name;
  QDateTime original_date;
  QString original_date_locale;
  QString exe_rev;

  bool auto_load_effective() const { return auto_load && !reg_key.isEmpty(); }
  // The folder of the translation files, an existing folder of another case included.
  QString TranslationFolder() const;

  // Called once the form has built its components: the start-up runs at the
  // application's first activation (at once when it is already active).
  void Loaded();
  // Runs the start-up sequence again.
  void HotLanguageSwitch();

  QString localise(const QString& text) const override;
  QString Generate_translation_file(fenwix::platform::LCID lcid);
  std::unique_ptr<TLocale_file> build_translation_file(fenwix::platform::LCID lcid);
  // Reads an originals file (empty: the program's own in its folder); false when none was read.
  bool load_original(const QString& fileName);
  // Writes the originals file (empty: in the translation folder); the path, empty on failure.
  QString save_original(const QString& fileName);
  void restore_original();
  void remove_obsolete();

  // A combo box or list box that shows the files and the choice.
  void RegisterLanguageChoice(QWidget* list);
  void UnregisterLanguageChoice(QWidget* list);

  // Hands the usable in-code translations to LocaliseText (serving localiser only).
  void PublishTranslations() const;

  int32_t CatalogueRevision() const override { return revision; }
  void StoredStringNotify(TStored_string& entry, TCollectionNotification action) override;

 private:
  void RunStartup();
  void BindComponents();
  void BindComponent(QObject* component);
  void FindLocaleFiles();
  void ChooseLanguage();
  void RememberChoice(const QString& fileName);
  void Notify(Tlocalenotification what, TLocale_file* file);
  QString FindOwnOriginalsFile() const;

  TLocale_file* selected_ = nullptr;
  bool startupDone_ = false;
  std::vector<QPointer<QWidget>> choiceLists_;
};
