/*
 * Builds the settings window from code and serves as the view that a TTunerMain controller drives.
 * Each control gets an object name, and that name ties the parts together: Connect finds the
 * controls by it to wire their signals to the controller, and the controller reads and writes
 * single controls by it. The constructor creates the shared boxes and text first, then the pages,
 * then the wiring, because each step uses the one before. StartLocaliser comes later and needs the
 * finished window; from then on each language change passes through LanguageChanged, which
 * refreshes the texts copied between controls.
 */
#include "apps/tuner/window/FrmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "apps/launch/RunningInstance.h"
#include "apps/launch/window/WindowForward.h"
#include "apps/tuner/core/LanguagePropagation.h"
#include "apps/tuner/core/SpeedChoice.h"
#include "apps/tuner/core/TextStorage.h"
#include "apps/tuner/core/TunerTexts.h"
#include "apps/tuner/core/WriterChoice.h"
#include "apps/tuner/window/FormTexts.h"
#include "apps/tuner/window/LocaleListBox.h"
#include "foundation/controls/PublishedProps.h"
#include "foundation/controls/ShellOpen.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/system/Format.h"
#include "foundation/localiser/Localiser.h"
#include "foundation/settings/FenwixSettings.h"

namespace {

// Gives an object its name and returns it with its own type, so that creation, naming and use fit
// in one expression. Lookups by name are case-sensitive, so a name changed here must change
// wherever it is searched for.
template <typename T>
T* Named(T* object, const char* name) {
  object->setObjectName(QString::fromLatin1(name));
  return object;
}

// The control has no parent yet. It gets one when the layout holding it is installed on a widget,
// so whatever is created here must end up in a layout.
QCheckBox* Check(const char* name, const char* caption) {
  return Named(new QCheckBox(QString::fromUtf8(caption)), name);
}
QRadioButton* Radio(const char* name, const char* caption) {
  return Named(new QRadioButton(QString::fromUtf8(caption)), name);
}
QLabel* Label(const char* name, const char* caption) { return Named(new QLabel(QString::fromUtf8(caption)), name); }
QPushButton* Button(const char* name, const char* caption) {
  return Named(new QPushButton(QString::fromUtf8(caption)), name);
}
// A text button drawn like a link.
QPushButton* Link(const char* name, const char* caption) {
  // Still a QPushButton underneath, so Connect finds it and wires its clicked signal like that of
  // other buttons.
  QPushButton* button = Button(name, caption);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(
      QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; "
                     "text-align: left; border: none; padding: 2px; }"));
  return button;
}
// The order of the items matters: the translation keys name a line by its position, so a line
// inserted in the middle would shift the keys of those after it.
QComboBox* Combo(const char* name, const QStringList& items) {
  auto* combo = Named(new QComboBox, name);
  combo->addItems(items);
  return combo;
}
// Installing the layout makes the group box the parent of the widgets in it. Radio buttons exclude
// each other among siblings, so each group holds its own independent choice.
QGroupBox* Group(const char* name, const char* caption, QLayout* layout) {
  auto* group = Named(new QGroupBox(QString::fromUtf8(caption)), name);
  group->setLayout(layout);
  return group;
}
// A page: its widgets stacked from the top.
QWidget* Page(const char* name, std::initializer_list<QWidget*> widgets) {
  // Takes widgets only; a bare layout has to be wrapped in a widget or a group first. The stretch
  // at the end takes the spare height, so the widgets keep their natural size at the top.
  auto* page = Named(new QWidget, name);
  auto* layout = new QVBoxLayout(page);
  for (QWidget* w : widgets) layout->addWidget(w);
  layout->addStretch(1);
  return page;
}
// The layout has no owner until it is passed to Group or added to another layout; only then do its
// widgets get a parent.
QVBoxLayout* Column(std::initializer_list<QWidget*> widgets) {
  auto* layout = new QVBoxLayout;
  for (QWidget* w : widgets) layout->addWidget(w);
  return layout;
}
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* layout = new QHBoxLayout;
  for (QWidget* w : widgets) layout->addWidget(w);
  return layout;
}

}  // namespace

// FMain receives this window as its view in the initialiser list, when no control exists yet and
// the control pointers are still null. The controls appear only in the body below.
TFrmMain::TFrmMain(TFenwixSettings& settings, TCmdLine cmdLine, const std::vector<TTunerWriter>& writers,
                   QWidget* parent)
    : QWidget(parent), FMain(settings, *this, std::move(cmdLine)) {
  setObjectName(QStringLiteral("FrmMain"));
  setWindowTitle(QStringLiteral("FenwixDVD Settings"));
  // Starter brings this window forward instead of starting a second Tuner.
  new TRunningInstanceListener(
      QStringLiteral("Tuner"), [this] { BringWindowForward(this); }, this);
  // The three boxes have to exist before BuildWritersPage runs, since that page only places them
  // in its form.
  FDataWriters = WriterBox("Wd_DataWriterList", writers);
  FAudioWriters = WriterBox("Wd_AudioWriterList", writers);
  FVideoWriters = WriterBox("Wd_VideoWriterList", writers);
  // Filled before the pages are built because BuildStatisticsPage copies its text into the memo.
  TsMediaStats = Named(new TTextStorage(this), "TsMediaStats");
  TsMediaStats->SetItems(MediaStatsManifesto());

  // The order of the tabs is the page number used by ShowPage, PageCaption and PageChanged, and
  // also the row in the side list. Moving a tab renumbers the pages for the controller.
  FPages = Named(new QTabWidget, "PageControl1");
  FPages->addTab(BuildGeneralPage(), QStringLiteral("General"));
  FPages->addTab(BuildDisplayPage(), QStringLiteral("Display"));
  FPages->addTab(BuildLabelPage(), QStringLiteral("Label"));
  FPages->addTab(BuildFileSystemPage(), QStringLiteral("File System"));
  FPages->addTab(BuildAboutPage(), QStringLiteral("About"));
  FPages->addTab(BuildRewritablePage(), QStringLiteral("Rewritable media"));
  FPages->addTab(BuildEnginePage(), QStringLiteral("Burn engine"));
  FPages->addTab(BuildShellPage(), QStringLiteral("Shell integration"));
  FPages->addTab(BuildLanguagePage(), QStringLiteral("Language"));
  FPages->addTab(BuildWritersPage(), QStringLiteral("Writing devices"));
  FPages->addTab(BuildStatisticsPage(), QStringLiteral("Media Statistics"));
  FPages->addTab(BuildSoundsPage(), QStringLiteral("Sound Events"));
  FPages->addTab(BuildManagerPage(), QStringLiteral("Manager"));
  // Thirteen tabs do not fit on one row of a settings window: a list down the side
  // chooses the page instead.
  FPages->tabBar()->hide();
  FPageList = Named(new QListWidget, "PageList");
  // One row for each tab in the same order, so a row number and a tab index are interchangeable.
  for (int i = 0; i < FPages->count(); ++i) FPageList->addItem(FPages->tabText(i));
  FPageList->setCurrentRow(0);
  FPageList->setSpacing(2);
  FitPageList();
  // List and tabs follow each other in both directions. This does not loop, because setting the
  // row or index that is already current emits no signal. The second connection keeps the list
  // right when ShowPage changes the tab from code.
  connect(FPageList, &QListWidget::currentRowChanged, FPages, &QTabWidget::setCurrentIndex);
  connect(FPages, &QTabWidget::currentChanged, FPageList, [this](int index) { FPageList->setCurrentRow(index); });
  auto* body = new QHBoxLayout;
  body->addWidget(FPageList);
  body->addWidget(FPages, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button("Bt_ResetToDefault", "Reset to defaults"));
  buttons->addStretch(1);
  buttons->addWidget(Button("BT_OK", "&Ok"));
  buttons->addWidget(Button("BT_CANCEL", "&Cancel"));
  buttons->addWidget(Button("Bt_Apply", "Apply"));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);
  findChild<QPushButton*>(QStringLiteral("BT_OK"))->setDefault(true);
  // Comes after the pages and the bottom buttons, since it looks its controls up by name among the
  // children of the window.
  Connect();
  resize(780, 540);
}

// The list and the localiser are both children of this window and are deleted by the base class
// after this body. The list lets go of the localiser here, while both still exist, so the order of
// their deletion does not matter.
TFrmMain::~TFrmMain() {
  if (FLocaleList) FLocaleList->set_localiser(nullptr);
}

void TFrmMain::FitPageList() {
  // Text width, the frame on both sides and 16 pixels to spare: a hint of 120 with a frame of 1
  // gives 120 + 2 + 16 = 138. The width is fixed, so this has to run again whenever the captions
  // change.
  FPageList->setFixedWidth(FPageList->sizeHintForColumn(0) + 2 * FPageList->frameWidth() + 16);
}

// Row 0 is the prompt and carries a null QChar; each later row carries the drive letter of its
// writer as item data. WriterOf and SelectWriter rely on every row having such a letter.
QComboBox* TFrmMain::WriterBox(const char* name, const std::vector<TTunerWriter>& writers) {
  auto* box = Named(new QComboBox, name);
  box->addItem(LocaliseText("Prompt me to select the write to use"), QVariant::fromValue(QChar()));
  for (const TTunerWriter& writer : writers)
    box->addItem(writer.Text, QVariant::fromValue(QChar::fromLatin1(writer.Letter)));
  box->setCurrentIndex(0);
  return box;
}

QWidget* TFrmMain::BuildGeneralPage() {
  auto* maxLines = Named(new QSpinBox, "Log_MaxLines");
  // The lower end is a real choice, not just a bound: 0 stands for no limit, as the label beside
  // it says.
  maxLines->setRange(0, 10000);
  auto* logFile = Named(new QLineEdit, "Log_Filename");
  auto* logForm = new QGridLayout;
  logForm->addWidget(Check("Log_SaveLog", "Save logs"), 0, 0);
  logForm->addWidget(Check("Log_Incremental", "Keep log history"), 0, 1);
  logForm->addWidget(Label("Lb_LogMaxLines", "Maximum lines (0: no limit):"), 1, 0);
  logForm->addWidget(maxLines, 1, 1, Qt::AlignLeft);
  logForm->addWidget(Label("Lb_LogFile", "Log file:"), 2, 0);
  auto* logRow = Row({logFile, Button("log_bt_browsefile", "Open")});
  logForm->addLayout(logRow, 2, 1);

  auto* level = Named(new QSlider(Qt::Horizontal), "Aud_SoundLevel");
  // The level is in decibels and can only lower the sound or leave it: 0 is the top of the range
  // and -40 the bottom.
  level->setRange(-40, 0);
  auto* audio = Column({Check("Aud_AutoAdjust", "Sound compressor (adjust loudness)"),
                        Check("Aud_NoGap", "No two-second gap between audio tracks")});
  auto* levelRow = Row({Label("Lb_SoundLevel", "Sound level:"), level, Label("Audio_Db", "-18 dB")});
  audio->addLayout(levelRow);

  auto* temp = new QGridLayout;
  // Both radio buttons end up in the same group box, which is what makes automatic and manual
  // exclude each other.
  temp->addWidget(Radio("We_AutoTemp", "Automatic"), 0, 0);
  temp->addWidget(Radio("We_ManualTemp", "Manual:"), 1, 0);
  temp->addWidget(Named(new QLineEdit, "We_TempFolder"), 1, 1);
  temp->addWidget(Button("We_BT_Select_temp_folder", "..."), 1, 2);
  temp->addWidget(Link("We_LbClean", "Clean temporary files..."), 2, 0, 1, 3);
  temp->setColumnStretch(1, 1);

  return Page("TS_General", {Group("Gb_Log", "Log", logForm),
                             Check("Gen_CloseStarter", "Close FenwixDVD Starter when a program is started"),
                             Group("Gb_Audio", "Audio CD", audio), Group("Gb_TempFolder", "Temporary folder", temp)});
}

QWidget* TFrmMain::BuildDisplayPage() {
  return Page("TS_Display",
              {Check("Disp_OnTop", "Window is always on top"), Check("Disp_ShowDetails", "Show details")});
}

QWidget* TFrmMain::BuildLabelPage() {
  // Choices are told apart by position, so new ones belong at the end. The controller hears of a
  // change through NameChoiceChanged.
  auto* choice =
      Combo("Lab_NameChoice",
            {QStringLiteral("Fixed Name (ex: CDROM)"), QStringLiteral("Fixed Name + Date (ex: CDROM_YYYYMMDD)"),
             QStringLiteral("Date (YYYYMMDD)"), QStringLiteral("Source name (name of the containing folder)"),
             QStringLiteral("Source name + Date")});
  auto* fixed = Named(new QLineEdit(QStringLiteral("untitled")), "Lab_FixedName");
  auto* form = new QGridLayout;
  form->addWidget(Radio("Lab_PromptToEdit", "Prompt to edit the label"), 0, 0, 1, 2);
  form->addWidget(Radio("Lab_AutoLabel", "Auto assign the following label:"), 1, 0, 1, 2);
  form->addWidget(choice, 2, 1);
  form->addWidget(Label("cdlabel_lbl_fixedname", "Fixed name:"), 3, 0, Qt::AlignRight);
  form->addWidget(fixed, 3, 1);
  form->setColumnMinimumWidth(0, 90);
  form->setColumnStretch(1, 1);
  return Page("TS_Label", {Group("Gb_Label", "Disc label", form)});
}

QWidget* TFrmMain::BuildFileSystemPage() {
  auto* files =
      Column({Check("Fs_WarnOnFileChange", "Warn when a file changed after it was cached"),
              Check("Fs_IncludeSystem", "Include system files"), Check("Fs_IncludeHidden", "Include hidden files"),
              Check("Fs_PreservePathName", "Preserve path names")});
  auto* systems =
      Column({Check("Fs_IncludeIso", "ISO 9660 (MS-DOS)"), Check("Fs_IncludeJoliet", "Joliet (long file names)"),
              Check("Fs_IncludeUdf", "UDF"), Check("Fs_IncludeCGMS", "Copy generation management information (CGMS)"),
              Check("Fs_IncludeIsoFileVersion", "ISO 9660 file version numbers (;1)")});
  return Page("TS_FileSystem", {Group("Gb_Files", "Files", files), Group("Gb_FileSystems", "File systems", systems)});
}

QWidget* TFrmMain::BuildAboutPage() {
  auto* grid = new QGridLayout;
  // Each line holds the name of the program label, its caption and the name of the version label.
  // The version labels start empty and are found by name when they are filled.
  const char* const programs[][3] = {{"Lb_Manager", "Fenwix Manager", "LbVersion_Manager"},
                                     {"Lb_Engine", "Fenwix Tarvex", "LbVersion_FxD"},
                                     {"Lb_Settings", "Fenwix Tuner", "LbVersion_Settings"}};
  int row = 0;
  for (const auto& program : programs) {
    grid->addWidget(Label(program[0], program[1]), row, 0);
    auto* version = Label(program[2], "");
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The row advances only here, after the second cell, so a program and its version share one
    // row.
    grid->addWidget(version, row++, 1);
  }
  grid->setColumnStretch(1, 1);
  return Page("TS_About", {Group("Gb_Versions", "Versions", grid), Link("Label1", "Visit Qel web site")});
}

QWidget* TFrmMain::BuildRewritablePage() {
  // The text quotes the captions of two other tabs, \"Burn engine\" and \"Shell integration\". If
  // one of those tabs is renamed, this text has to follow.
  auto* text = new QLabel(
      QStringLiteral("Rewritable discs (CD-RW, DVD-RW, DVD+RW, DVD-RAM and BD-RE) can be erased and written "
                     "again many times.\n\nHow they are erased before a write is chosen on the \"Burn engine\" page; "
                     "whether a disc that is not blank may be erased is chosen on the \"Shell integration\" page."));
  text->setObjectName(QStringLiteral("Lb_RewritableIntro"));
  text->setWordWrap(true);
  return Page("TS_Rewritable", {text});
}

QWidget* TFrmMain::BuildEnginePage() {
  // A 64-bit setting: an edit of digits, which the transfer fills as text.
  auto* small = Named(new QLineEdit, "We_SmallBelowSize");
  // At most 15 digits, so the largest entry, 999999999999999, fits a signed 64-bit number with
  // room to spare; even times 1024 it is about 1.02e18, below the limit of about 9.22e18. The
  // validator restrains typing only: text set by the program is not checked, and the field can be
  // left empty.
  small->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,15}")), small));
  small->setMaximumWidth(90);
  auto* cache = Column({Check("We_CacheAllFiles", "Cache all files"),
                        Check("We_CacheNetworkFiles", "Cache files on network drives"),
                        Check("We_CacheRemovableMediaFiles", "Cache files on removable media")});
  // The size field sits inside the sentence formed by the check box and the unit; the stretch
  // after them keeps the three together at the left.
  auto* smallRow = Row({Check("We_CacheSmallFiles", "Cache files smaller than"), small, Label("Lb_SmallKB", "KB")});
  smallRow->addStretch(1);
  cache->addLayout(smallRow);
  auto* after = Column({Check("Gen_Eject", "Eject the disc after writing"),
                        Check("Gen_DoNotCloseOnCompletion", "Keep the progress window open after writing"),
                        Check("Gen_VerifyMedia", "Verify media with Qel Pelmark"),
                        Check("We_AnotherCopy", "Offer to write another copy")});
  // These two exclude each other because the erase group becomes their common parent; the check
  // box added below them stays independent.
  auto* eraseRow = Row({Radio("Rw_SlowErase", "Slow (safe)"), Radio("Rw_QuickErase", "Quick")});
  eraseRow->addStretch(1);
  auto* erase = new QVBoxLayout;
  erase->addLayout(eraseRow);
  erase->addWidget(Check("Rw_AutoErase", "Erase rewritable discs when needed without asking"));
  return Page("TS_Engine", {Group("Gb_Cache", "Cache", cache), Group("Gb_AfterWriting", "After writing", after),
                            Group("Gb_Erasing", "Erasing", erase),
                            Check("Gen_AdvancedUser", "Advanced user (show technical details)")});
}

QWidget* TFrmMain::BuildShellPage() {
  // As with the other lists, the position of a line identifies the choice, so the order of both
  // combos here must stay as it is.
  auto* duplicate =
      Combo("Ms_DuplicateFileBehaviour", {QStringLiteral("Replace file if newer or of different size"),
                                          QStringLiteral("Always replace file (with new one to be burnt)"),
                                          QStringLiteral("Never replace file (keep file already on the media)")});
  auto* policy = Combo("Ms_MsBehaviour",
                       {QStringLiteral("Ask what to do"), QStringLiteral("Eject the media, and require a blank one"),
                        QStringLiteral("If enough space left, write data and try to keep media writable"),
                        QStringLiteral("If enough space left, write data and close media")});
  auto* multi = new QVBoxLayout;
  multi->addWidget(Check("Ms_UseMultisession", "Create and continue multisession discs"));
  multi->addWidget(Check("Ms_ImportPreviousSession", "Import the data already on the disc"));
  multi->addWidget(Label("Lb_DuplicateFile", "When a file is already on the disc:"));
  multi->addWidget(duplicate);
  multi->addWidget(Check("Ms_PreserveVolumeName", "Keep the volume name of earlier sessions"));
  auto* blank = new QVBoxLayout;
  blank->addWidget(Label("ms_lb_casequestion", "When the disc in the writer is not blank:"));
  blank->addWidget(policy);
  blank->addWidget(Check("Ms_EraseRw", "Offer to erase a rewritable disc that is not blank"));
  return Page("TS_Shell",
              {Group("Gb_Multisession", "Multisession", multi), Group("Gb_NotBlank", "Disc that is not blank", blank)});
}

QWidget* TFrmMain::BuildLanguagePage() {
  // The list stays without a localiser until StartLocaliser hands it one.
  FLocaleList = Named(new TLocaleListBox, "LocaleListBox1");
  auto* page = Named(new QWidget, "TS_Language");
  // Laid out by hand instead of through Page, because the list should take all the spare height
  // and Page would give a share of it to its closing stretch.
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(Label("Lb_Language", "The language of every program of the suite:"));
  layout->addWidget(FLocaleList, 1);
  // Created empty and hidden; StartLocaliser fills and shows it when the list turns out to have no
  // entries.
  FNoLanguage = Label("Lb_NoLanguage", "");
  FNoLanguage->setWordWrap(true);
  FNoLanguage->hide();
  layout->addWidget(FNoLanguage);
  return page;
}

QWidget* TFrmMain::BuildWritersPage() {
  auto* options = Column({Check("Wd_HdBurn", "Use HD-BURN where the writer supports it"),
                          Check("Wd_WriteAsDvdRom", "Set the DVD-ROM book type on DVD+R(W) for DVD-Video"),
                          Check("Wd_Sao", "Try session-at-once first on DVD-R"),
                          Check("Wd_ShowWriterSelectionDialog", "Always ask for the writing speed")});
  // The boxes come from the constructor and get their parent here, through the form. All three
  // offer the same writers but keep separate choices.
  auto* writers = new QFormLayout;
  writers->addRow(Label("Lb_DataWriter", "Data discs:"), FDataWriters);
  writers->addRow(Label("Lb_VideoWriter", "Video discs:"), FVideoWriters);
  writers->addRow(Label("Lb_AudioWriter", "Audio discs:"), FAudioWriters);
  auto* speeds = new QFormLayout;
  speeds->addRow(Label("Lb_CdSpeed", "CD:"), Combo("Wd_CbTargetCdSpeed", CdSpeedTexts()));
  speeds->addRow(Label("Lb_DvdSpeed", "DVD:"), Combo("Wd_CbTargetDvdSpeed", DvdSpeedTexts()));
  speeds->addRow(Label("Lb_BdSpeed", "Blu-ray:"), Combo("Wd_CbTargetBdSpeed", BdSpeedTexts()));
  auto* driverRow = new QHBoxLayout;
  driverRow->addStretch(1);
  driverRow->addWidget(Button("Bt_SetKorv", "Check Qel Driver..."));
  // Page accepts widgets only, so the row with its leading stretch, which pushes the button to the
  // right, needs a widget around it.
  auto* holder = new QWidget;
  holder->setLayout(driverRow);
  return Page("TS_Writers",
              {Group("Gb_WriterOptions", "Options", options), Group("Gb_Writers", "Default writers", writers),
               Group("Gb_Speeds", "Default writing speeds", speeds), holder});
}

QWidget* TFrmMain::BuildStatisticsPage() {
  FStatsMemo = Named(new QPlainTextEdit, "memo_stats_manifesto");
  FStatsMemo->setReadOnly(true);
  // The memo receives a copy of the text, not a link to the storage, so LanguageChanged has to set
  // it again after translating the lines.
  FStatsMemo->setPlainText(TsMediaStats->Text());
  auto* page = Named(new QWidget, "TS_Statistics");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(Check("Stat_Allow", "Allow Qel Software to collect my media and burner data"));
  layout->addWidget(FStatsMemo, 1);
  return page;
}

QWidget* TFrmMain::BuildSoundsPage() {
  auto* grid = new QGridLayout;
  // For each event: heading name, heading caption, name of the file field, name of the browse
  // button, name of the play button. Connect rebuilds the button names as \"bt_Browse\" or
  // \"bt_Play\" plus the event name, so the spelling must agree with TTunerMain::SoundEvents().
  const char* const events[][5] = {
      {"hd_OnCompletion", "Process Completed", "Se_OnCompletion", "bt_BrowseOnCompletion", "bt_PlayOnCompletion"},
      {"hd_OnQuestion", "Question", "Se_OnQuestion", "bt_BrowseOnQuestion", "bt_PlayOnQuestion"},
      {"hd_OnMediaRequired", "Media Required", "Se_OnMediaRequired", "bt_BrowseOnMediaRequired",
       "bt_PlayOnMediaRequired"},
      {"hd_OnProblemDetected", "Problem Detected", "Se_OnProblemDetected", "bt_BrowseOnProblemDetected",
       "bt_PlayOnProblemDetected"},
      {"hd_OnUpdateAvailable", "Update Available", "Se_OnUpdateAvailable", "bt_BrowseOnUpdateAvailable",
       "bt_PlayOnUpdateAvailable"}};
  int row = 0;
  for (const auto& e : events) {
    // Each event takes two grid rows, the heading across all three columns and then the field with
    // its buttons. Counting events from 0, event 2 has its heading in row 4 and its field in row
    // 5.
    grid->addWidget(Label(e[0], e[1]), row++, 0, 1, 3);
    grid->addWidget(Named(new QLineEdit, e[2]), row, 0);
    grid->addWidget(Button(e[3], "..."), row, 1);
    grid->addWidget(Button(e[4], "Play"), row++, 2);
  }
  grid->setColumnStretch(0, 1);
  auto* sounds = new QWidget;
  sounds->setLayout(grid);
  return Page("TS_Sounds", {Check("Se_PlaySoundEvents", "Play Sound Events"), sounds});
}

QWidget* TFrmMain::BuildManagerPage() {
  return Page("TS_Manager", {Check("Gen_UseSIC", "Colour the files by size in the file browser"),
                             Check("Disp_ShowHint", "Show info hint in FenwixDVD Manager"),
                             Check("We_EnableMultiInstance", "Enable Multi-Drive Burn")});
}

// Wires controls to controller methods by object name. A name that matches nothing yields a null
// pointer, for which Qt prints a warning and makes no connection, so a misspelt name shows up as a
// control that does nothing.
void TFrmMain::Connect() {
  const auto button = [this](const char* name) { return findChild<QAbstractButton*>(QString::fromLatin1(name)); };
  // For handlers that must follow the state however it changes: toggled also fires when code sets
  // the box, for instance while settings are being loaded. The inner lambda copies the handler,
  // since it outlives this function.
  const auto onToggle = [&](const char* name, void (TTunerMain::*handler)()) {
    connect(button(name), &QAbstractButton::toggled, this, [this, handler] { (FMain.*handler)(); });
  };
  // For handlers that should answer the user only: clicked is not emitted when code changes the
  // checked state.
  const auto onClick = [&](const char* name, void (TTunerMain::*handler)()) {
    connect(button(name), &QAbstractButton::clicked, this, [this, handler] { (FMain.*handler)(); });
  };
  onToggle("Aud_AutoAdjust", &TTunerMain::AutoAdjustClicked);
  connect(findChild<QSlider*>(QStringLiteral("Aud_SoundLevel")), &QSlider::valueChanged, this,
          [this] { FMain.SoundLevelChanged(); });
  // Switching from one of these to the other toggles both, so AutoLabelClicked runs twice for one
  // click and must give the same result each time.
  onToggle("Lab_PromptToEdit", &TTunerMain::AutoLabelClicked);
  onToggle("Lab_AutoLabel", &TTunerMain::AutoLabelClicked);
  connect(findChild<QComboBox*>(QStringLiteral("Lab_NameChoice")), &QComboBox::currentIndexChanged, this,
          [this] { FMain.NameChoiceChanged(); });
  onToggle("Log_SaveLog", &TTunerMain::SaveLogClicked);
  // Wired to clicked, so loading settings into these boxes does not call the handler.
  for (const char* box : {"Fs_IncludeIso", "Fs_IncludeJoliet", "Fs_IncludeUdf"})
    onClick(box, &TTunerMain::IncludeIsoClicked);
  onToggle("Ms_ImportPreviousSession", &TTunerMain::ImportPreviousSessionClicked);
  onToggle("Ms_UseMultisession", &TTunerMain::UseMultisessionClicked);
  onToggle("Se_PlaySoundEvents", &TTunerMain::PlaySoundEventsClicked);
  onClick("We_AutoTemp", &TTunerMain::TempFolderClicked);
  onClick("We_ManualTemp", &TTunerMain::TempFolderClicked);
  onClick("We_BT_Select_temp_folder", &TTunerMain::BrowseTempFolder);
  onClick("We_LbClean", &TTunerMain::CleanTemporaryFiles);
  onClick("log_bt_browsefile", &TTunerMain::OpenLogFile);
  onClick("Label1", &TTunerMain::OpenWebPage);
  onClick("Bt_SetKorv", &TTunerMain::RunDriverSetup);
  // The event name is captured by value because the loop variable is gone by the time a button is
  // pressed.
  for (const QString& event : TTunerMain::SoundEvents()) {
    connect(findChild<QAbstractButton*>(QStringLiteral("bt_Browse") + event), &QAbstractButton::clicked, this,
            [this, event] { FMain.BrowseSoundFile(event); });
    connect(findChild<QAbstractButton*>(QStringLiteral("bt_Play") + event), &QAbstractButton::clicked, this,
            [this] { FMain.PlaySoundClicked(); });
  }
  // Connected after the tabs were added, so the first page becoming current at construction is not
  // reported to the controller.
  connect(FPages, &QTabWidget::currentChanged, this, [this](int index) { FMain.PageChanged(index); });
  connect(button("Bt_Apply"), &QAbstractButton::clicked, this, [this] { FMain.Apply(); });
  // close() leads to closeEvent, which still asks CloseQuery, so the window can stay open after
  // Ok.
  connect(button("BT_OK"), &QAbstractButton::clicked, this, [this] {
    FMain.Apply();
    close();
  });
  // The flag must be set before close(), which calls closeEvent before it returns.
  connect(button("BT_CANCEL"), &QAbstractButton::clicked, this, [this] {
    FCancelled = true;
    close();
  });
  connect(button("Bt_ResetToDefault"), &QAbstractButton::clicked, this, [this] { FMain.ResetToDefaults(); });
}

// Call once, after construction. The folder, prefix, key, revision and original texts are all set
// before the switch at the end, which works from them.
void TFrmMain::StartLocaliser() {
  Localiser = Named(new TLocaliser(this), "Localiser");
  Localiser->folder_name = QStringLiteral("Lang");
  Localiser->file_prefix = QStringLiteral("Tuner_");
  Localiser->reg_key = QStringLiteral("\\Software\\Qel\\Fenwix\\5.0");
  // The revision of this program's texts: a translation made for it applies.
  Localiser->revision = 1;
  // Messages that appear only in code belong to no control, so they are entered one by one and
  // marked with the same revision.
  for (const QString& text : TunerInCodeTexts()) Localiser->in_code.Find_or_add(text).revision = Localiser->revision;
  // Program names and versions stay as they are; the lists of writers, speeds,
  // languages and pages fill themselves.
  AddFormTexts(*Localiser, *this,
               {"Lb_Manager", "Lb_Engine", "Lb_Settings", "LbVersion_Manager", "LbVersion_FxD", "LbVersion_Settings",
                "Audio_Db", "Wd_DataWriterList", "Wd_AudioWriterList", "Wd_VideoWriterList", "Wd_CbTargetCdSpeed",
                "Wd_CbTargetDvdSpeed", "Wd_CbTargetBdSpeed", "LocaleListBox1", "PageList", "TsMediaStats"});
  // Set before the list is given the localiser and before the first switch, so that a language
  // change from either one reaches LanguageChanged.
  Localiser->OnLocaleFileChanged = [this](TLocaliser&, TLocale_file* file) { LanguageChanged(file); };
  FLocaleList->set_localiser(Localiser);
  // Started at once, so that the settings come into controls already translated.
  Localiser->HotLanguageSwitch();
  // An empty list would look broken: say where the files were looked for.
  if (FLocaleList->count() == 0) {
    FNoLanguage->setText(Format(LocaliseText("No translation files were found in \"%s\": every program of the "
                                             "suite shows its texts in English."),
                                {Localiser->TranslationFolder()}));
    FNoLanguage->show();
  }
}

// A null file is passed on as an empty name. A failure to update the other programs is reported
// and then left behind: this window is still refreshed below.
void TFrmMain::LanguageChanged(TLocale_file* file) {
  try {
    UpdateApplicationsLanguage(file ? file->file_name() : QString());
  } catch (const std::exception& e) {
    MessageBox(LocaliseText("The language could not be set for the other programs.") + QStringLiteral("\n") +
                   QString::fromUtf8(e.what()),
               windowTitle(), TBoxKind::Error);
  }
  // The manifesto line by line in the new language; Original keeps the English lines.
  for (const auto& [line, index] : TsMediaStats->Original()) TsMediaStats->SetLine(index, LocaliseText(line));
  FStatsMemo->setPlainText(TsMediaStats->Text());
  // The side list holds copies of the tab captions, so they are copied again, and the width is
  // then measured anew because a translated caption may be longer.
  for (int i = 0; i < FPages->count(); ++i) FPageList->item(i)->setText(FPages->tabText(i));
  FitPageList();
  // These boxes are left out of the form texts, so their one translatable line is set by hand.
  // Replacing the text of row 0 keeps its item data and the current choice.
  for (QComboBox* box : {FDataWriters, FAudioWriters, FVideoWriters})
    box->setItemText(0, LocaliseText("Prompt me to select the write to use"));
  // The page itself has not changed, so no signal fires; the controller is called directly to
  // repeat its page work with the captions as they are now.
  FMain.PageChanged(FPages->currentIndex());
}

// Collects the letters in row order and lets GetComboWriter resolve the current row. With writers
// D and E the list is {0, 'D', 'E'}, the null letter of the prompt becoming 0.
QChar TFrmMain::WriterOf(const QComboBox* box) {
  QList<char> letters;
  for (int i = 0; i < box->count(); ++i) letters.append(box->itemData(i).value<QChar>().toLatin1());
  return QChar::fromLatin1(GetComboWriter(letters, box->currentIndex()));
}

// The reverse of WriterOf, using the same list of letters, so both directions agree on which row
// stands for which letter. A character outside Latin-1 turns into 0, the same value as the prompt.
void TFrmMain::SelectWriter(QComboBox* box, QChar letter) {
  QList<char> letters;
  for (int i = 0; i < box->count(); ++i) letters.append(box->itemData(i).value<QChar>().toLatin1());
  box->setCurrentIndex(SelectComboWriter(letters, letter.toLatin1()));
}

// The properties carry a drive letter and not a row number, so a stored choice does not depend on
// the order in which the writers are listed.
QChar TFrmMain::Wd_DefaultDataWriter() const { return WriterOf(FDataWriters); }
void TFrmMain::SetWd_DefaultDataWriter(QChar letter) { SelectWriter(FDataWriters, letter); }
QChar TFrmMain::Wd_DefaultAudioWriter() const { return WriterOf(FAudioWriters); }
void TFrmMain::SetWd_DefaultAudioWriter(QChar letter) { SelectWriter(FAudioWriters, letter); }
QChar TFrmMain::Wd_DefaultVideoWriter() const { return WriterOf(FVideoWriters); }
void TFrmMain::SetWd_DefaultVideoWriter(QChar letter) { SelectWriter(FVideoWriters, letter); }

bool TFrmMain::MessageBox(const QString& text, const QString& caption, TBoxKind kind) {
  // The active window may be another dialog of the program; owning the box by it keeps the box in
  // front of that dialog. With no active window this form is the owner.
  QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : this;
  switch (kind) {
    case TBoxKind::Error: QMessageBox::critical(owner, caption, text); return false;
    case TBoxKind::Information: QMessageBox::information(owner, caption, text); return false;
    case TBoxKind::Question:
      // True only for Yes. Closing the box counts as No, so a caller should word the question so
      // that No is the harmless answer.
      return QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  }
  return false;
}

void TFrmMain::ShowPage(int index) {
  // An index out of range is ignored. A real change emits currentChanged, which moves the side
  // list and informs the controller; asking for the page already shown does neither.
  if (index >= 0 && index < FPages->count()) FPages->setCurrentIndex(index);
}

QString TFrmMain::PageCaption(int index) const { return FPages->tabText(index); }

void TFrmMain::SetCaption(const QString& caption) { setWindowTitle(caption); }

void TFrmMain::FocusControl(const QString& name) {
  if (auto* w = findChild<QWidget*>(name)) w->setFocus();
}

// Blocks until the dialog closes; an empty string means that the user cancelled.
QString TFrmMain::ChooseFolder(const QString& title, const QString& start) {
  return QFileDialog::getExistingDirectory(this, title, start);
}

QString TFrmMain::ChooseFile(const QString& title, const QString& filter, const QString& start) {
  // Qt expects the start path before the filter, the reverse of the parameter order here.
  // Cancelling gives an empty string.
  return QFileDialog::getOpenFileName(this, title, start, filter);
}

// Setting the controls fires their toggled and valueChanged signals, so the handlers wired to
// those in Connect run during the transfer.
void TFrmMain::PutSettings(const TFenwixSettings& settings) { settings.PutToComp(this); }

void TFrmMain::GetSettings(TFenwixSettings& settings) { settings.GetFromComp(this); }

QVariant TFrmMain::ControlValue(const QString& name, const QString& property) {
  // A property that is not found gives an invalid QVariant instead of an error, so the caller has
  // to reckon with an empty value.
  const auto prop = FindPublishedProp(FindComponent(this, name), property);
  return prop ? prop->Get() : QVariant();
}

void TFrmMain::SetControlValue(const QString& name, const QString& property, const QVariant& value) {
  // Without a matching property the value is dropped silently.
  if (const auto prop = FindPublishedProp(FindComponent(this, name), property)) prop->Set(value);
}

bool TFrmMain::OpenDocument(const QString& document) { return ShellOpen(document); }

// Returns whether the program started, not whether it succeeded; the exit code is not looked at.
// The start may block for up to 10 seconds, but the wait for the end runs an event loop, so the
// window keeps repainting.
bool TFrmMain::RunAndWait(const QString& program) {
  QProcess process;
  process.setProgram(program);
  process.start();
  if (!process.waitForStarted(10000)) return false;
  QEventLoop loop;
  connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  // The program may already have ended during the wait for its start. Its finished signal would
  // then be past, and entering the loop would wait for ever.
  if (process.state() != QProcess::NotRunning) loop.exec();
  return true;
}

void TFrmMain::closeEvent(QCloseEvent* event) {
  // Cancel always closes; otherwise a refused Apply holds the window open once.
  const bool close = FCancelled || FMain.CloseQuery();
  // Reset whatever the outcome, so that a cancel counts for one close only and a window shown
  // again asks CloseQuery as usual.
  FCancelled = false;
  if (close) {
    event->accept();
  } else {
    event->ignore();
  }
}
