#pragma once
// Tuner's one window: thirteen pages of settings, each control named after the setting
// it edits, over the controller TTunerMain.

#include <QChar>
#include <QWidget>
#include <memory>
#include <vector>

#include "apps/tuner/core/TunerMain.h"
#include "apps/tuner/core/TunerView.h"
#include "apps/tuner/window/TunerWriterList.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class TFenwixSettings;
class TLocaliser;
class TLocale_file;
class TLocaleListBox;
class TTextStorage;

class TFrmMain : public QWidget, public ITunerView {
  Q_OBJECT
  // The default writers, read from and written to the writer boxes by the settings transfer.
  Q_PROPERTY(QChar Wd_DefaultDataWriter READ Wd_DefaultDataWriter WRITE SetWd_DefaultDataWriter)
  Q_PROPERTY(QChar Wd_DefaultAudioWriter READ Wd_DefaultAudioWriter WRITE SetWd_DefaultAudioWriter)
  Q_PROPERTY(QChar Wd_DefaultVideoWriter READ Wd_DefaultVideoWriter WRITE SetWd_DefaultVideoWriter)

 public:
  TFrmMain(TFenwixSettings& settings, TCmdLine cmdLine, const std::vector<TTunerWriter>& writers,
           QWidget* parent = nullptr);
  ~TFrmMain() override;

  TTunerMain& Main() { return FMain; }
  TLocaliser* Localiser = nullptr;
  TTextStorage* TsMediaStats = nullptr;

  QChar Wd_DefaultDataWriter() const;
  void SetWd_DefaultDataWriter(QChar letter);
  QChar Wd_DefaultAudioWriter() const;
  void SetWd_DefaultAudioWriter(QChar letter);
  QChar Wd_DefaultVideoWriter() const;
  void SetWd_DefaultVideoWriter(QChar letter);

  // Starts the localiser (translation files beside the program, in "Lang").
  void StartLocaliser();

  // ITunerView
  bool MessageBox(const QString& text, const QString& caption, TBoxKind kind) override;
  void PutSettings(const TFenwixSettings& settings) override;
  void GetSettings(TFenwixSettings& settings) override;
  QVariant ControlValue(const QString& name, const QString& property) override;
  void SetControlValue(const QString& name, const QString& property, const QVariant& value) override;
  void ShowPage(int index) override;
  QString PageCaption(int index) const override;
  void SetCaption(const QString& caption) override;
  void FocusControl(const QString& name) override;
  QString ChooseFolder(const QString& title, const QString& start) override;
  QString ChooseFile(const QString& title, const QString& filter, const QString& start) override;
  bool OpenDocument(const QString& document) override;
  bool RunAndWait(const QString& program) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* BuildGeneralPage();
  QWidget* BuildDisplayPage();
  QWidget* BuildLabelPage();
  QWidget* BuildFileSystemPage();
  QWidget* BuildAboutPage();
  QWidget* BuildRewritablePage();
  QWidget* BuildEnginePage();
  QWidget* BuildShellPage();
  QWidget* BuildLanguagePage();
  QWidget* BuildWritersPage();
  QWidget* BuildStatisticsPage();
  QWidget* BuildSoundsPage();
  QWidget* BuildManagerPage();
  QComboBox* WriterBox(const char* name, const std::vector<TTunerWriter>& writers);
  void Connect();
  // The page list as wide as its longest caption.
  void FitPageList();
  void LanguageChanged(TLocale_file* file);

  static QChar WriterOf(const QComboBox* box);
  static void SelectWriter(QComboBox* box, QChar letter);

  QTabWidget* FPages = nullptr;
  QListWidget* FPageList = nullptr;
  QComboBox* FDataWriters = nullptr;
  QComboBox* FAudioWriters = nullptr;
  QComboBox* FVideoWriters = nullptr;
  QPlainTextEdit* FStatsMemo = nullptr;
  TLocaleListBox* FLocaleList = nullptr;
  // Says that no translation file was found, in place of an empty list.
  QLabel* FNoLanguage = nullptr;
  TTunerMain FMain;
  bool FCancelled = false;
};
