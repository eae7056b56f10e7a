/*
 * Builds the four pages of the task dialog and moves values between its controls and a
 * TTaskEditor. ShowValues fills the controls from the editor and ReadValues copies them back; a
 * change to the schedule runs UpdateSchedule, which reads the controls and renews the schedule and
 * next run texts. FLoading holds that back while ShowValues is at work. OK closes the dialog only
 * if TTaskEditor::Ok agrees. SetEditor must come before Execute, since ShowValues uses FEditor
 * without a test.
 */
#include "apps/scheduler/window/FrmTaskEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "apps/scheduler/core/WriterSource.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/system/SizeText.h"

using namespace fenwix::platform::schedule;

namespace {

const QString kEditorCaption = QStringLiteral("Dravolt");
// Same order as DayBoxes and their labels: box i stands for bit kDayBits[i]. Ticking Mon and Wed
// therefore gives kMonday | kWednesday.
constexpr std::uint16_t kDayBits[7] = {kMonday, kTuesday, kWednesday, kThursday, kFriday, kSaturday, kSunday};

// Returns the widget with its own type, so a control can be made, named, stored in its member and
// put in a layout in one expression. The name has a use at run time: Warn and AskYesNo look
// controls up by it.
template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

// The locale's short time format on the 12 or 24 hour clock the locale uses.
QString TimeFormat() {
  QString f = QLocale().timeFormat(QLocale::ShortFormat);
  // A format with an "a" in it has an AM/PM mark and stays as it is, as "h:mm AP" does; "hh:mm"
  // has none and becomes "HH:mm".
  return f.contains(QLatin1Char('a'), Qt::CaseInsensitive) ? f : f.replace(QLatin1Char('h'), QLatin1Char('H'));
}

}  // namespace

TFrmTaskEditor::TFrmTaskEditor(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmTaskEditor"));
  setWindowTitle(LocaliseText(QStringLiteral("Properties")));
  auto* layout = new QVBoxLayout(this);
  Pages = Named(new QTabWidget(this), "PageControl");
  // The order of the tabs is part of the contract: Warn and AskYesNo use the number of a
  // TEditorPage value as the tab index.
  Pages->addTab(MakeGeneralPage(), LocaliseText(QStringLiteral("General")));
  Pages->addTab(MakeSchedulePage(), LocaliseText(QStringLiteral("Schedule")));
  Pages->addTab(MakeDestinationPage(), LocaliseText(QStringLiteral("Destination")));
  Pages->addTab(MakeStatisticsPage(), LocaliseText(QStringLiteral("Statistics")));
  layout->addWidget(Pages);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  btnOk = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  // Goes to OkClicked and not straight to accept, so that values the editor turns down keep the
  // dialog open.
  connect(buttons, &QDialogButtonBox::accepted, this, &TFrmTaskEditor::OkClicked);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Needs edName, which MakeGeneralPage has created by now. A name of spaces alone trims to
  // nothing and disables OK.
  connect(edName, &QLineEdit::textChanged, this,
          [this](const QString& t) { btnOk->setEnabled(!t.trimmed().isEmpty()); });
}

QWidget* TFrmTaskEditor::MakeGeneralPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  form->addRow(LocaliseText(QStringLiteral("Task Name:")), edName = Named(new QLineEdit, "edName"));
  form->addRow(LocaliseText(QStringLiteral("Run as:")), edRunAs = Named(new QLineEdit, "edRunAs"));
  // The item runs as its owner: the account is shown, never used to log in.
  edRunAs->setReadOnly(true);
  form->addRow(cbRunOnlyIfLoggedOn =
                   Named(new QCheckBox(LocaliseText(QStringLiteral("Run only if logged on"))), "cbRunOnlyIfLoggedOn"));
  auto* group = new QGroupBox(LocaliseText(QStringLiteral("Files / Folders to backup")));
  auto* items = new QVBoxLayout(group);
  items->addWidget(lxItems = Named(new QListWidget, "lxItems"));
  lxItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* row = new QHBoxLayout;
  row->addWidget(btnAddItem = Named(new QPushButton(LocaliseText(QStringLiteral("Add"))), "btnAddItem"));
  row->addWidget(btnDeleteItem = Named(new QPushButton(LocaliseText(QStringLiteral("Delete"))), "btnDeleteItem"));
  row->addStretch();
  items->addLayout(row);
  form->addRow(group);
  btnDeleteItem->setEnabled(false);
  connect(btnAddItem, &QPushButton::clicked, this, &TFrmTaskEditor::AddItemClicked);
  connect(btnDeleteItem, &QPushButton::clicked, this, [this] {
    FEditor->DeleteItem(lxItems->currentRow());
    ShowValues();
  });
  connect(lxItems, &QListWidget::itemSelectionChanged, this,
          [this] { btnDeleteItem->setEnabled(!lxItems->selectedItems().isEmpty()); });
  connect(cbRunOnlyIfLoggedOn, &QCheckBox::toggled, this, &TFrmTaskEditor::UpdateSchedule);
  return page;
}

QWidget* TFrmTaskEditor::MakeSchedulePage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  auto* top = new QHBoxLayout;
  top->addWidget(cbScheduleType = Named(new QComboBox, "cbScheduleType"));
  // The position in this box is the schedule type itself: it is stored as ScheduleType and also
  // picks the page in SchedulePages. A new type must take the same place in both.
  for (const char* t : {"Daily", "Weekly", "Monthly", "Once"}) cbScheduleType->addItem(LocaliseText(QLatin1String(t)));
  top->addWidget(new QLabel(LocaliseText(QStringLiteral("Start time:"))));
  top->addWidget(dtpTime = Named(new QTimeEdit, "dtpTime"));
  dtpTime->setDisplayFormat(TimeFormat());
  v->addLayout(top);
  SchedulePages = Named(new QStackedWidget, "SchedulePages");
  // The range starts at 1, so an interval of zero cannot be entered. It also binds setValue: a
  // stored 0 would show as 1 and be read back as 1.
  auto spin = [](const char* name, int max) {
    auto* s = Named(new QSpinBox, name);
    s->setRange(1, max);
    return s;
  };
  auto* daily = new QWidget;
  auto* d = new QHBoxLayout(daily);
  d->addWidget(new QLabel(LocaliseText(QStringLiteral("Every"))));
  d->addWidget(seDay = spin("seDay", 9999));
  d->addWidget(new QLabel(LocaliseText(QStringLiteral("day(s)"))));
  d->addStretch();
  auto* weekly = new QWidget;
  auto* w = new QGridLayout(weekly);
  w->addWidget(new QLabel(LocaliseText(QStringLiteral("Every"))), 0, 0);
  w->addWidget(seWeekInterval = spin("seWeekInterval", 9999), 0, 1);
  w->addWidget(new QLabel(LocaliseText(QStringLiteral("week(s) on:"))), 0, 2, 1, 3);
  static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* const names[] = {"cbMonday", "cbTuesday",  "cbWednesday", "cbThursday",
                                      "cbFriday", "cbSaturday", "cbSunday"};
  // Four boxes to a row, below the "Every" line: Sat has i = 5 and lands in row 1 + 5 / 4 = 2,
  // column 5 % 4 = 1.
  for (int i = 0; i < 7; ++i)
    w->addWidget(DayBoxes[i] = Named(new QCheckBox(LocaliseText(QLatin1String(days[i]))), names[i]), 1 + i / 4, i % 4);
  auto* monthly = new QWidget;
  auto* m = new QGridLayout(monthly);
  m->addWidget(rbMonthlyDate = Named(new QRadioButton(LocaliseText(QStringLiteral("Day"))), "rbMonthlyDate"), 0, 0);
  m->addWidget(seMonthlyDate = spin("seMonthlyDate", 31), 0, 1);
  // Shares its parent widget with rbMonthlyDate, which is enough for Qt to let only one of the two
  // be checked.
  m->addWidget(rbMonthlyDow = Named(new QRadioButton(LocaliseText(QStringLiteral("The"))), "rbMonthlyDow"), 1, 0);
  m->addWidget(cbMonthlyDowWeek = Named(new QComboBox, "cbMonthlyDowWeek"), 1, 1);
  m->addWidget(cbMonthlyDowDay = Named(new QComboBox, "cbMonthlyDowDay"), 1, 2);
  // The positions in these two boxes are what is stored, as MonthlyWeek and MonthlyDay, so the
  // order matters and the translated texts do not.
  for (const char* t : {"first", "second", "third", "fourth", "last"})
    cbMonthlyDowWeek->addItem(LocaliseText(QLatin1String(t)));
  for (const char* t : {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"})
    cbMonthlyDowDay->addItem(LocaliseText(QLatin1String(t)));
  auto* once = new QWidget;
  auto* o = new QHBoxLayout(once);
  o->addWidget(new QLabel(LocaliseText(QStringLiteral("Run on:"))));
  o->addWidget(dpOnceDate = Named(new QDateEdit, "dpOnceDate"));
  dpOnceDate->setCalendarPopup(true);
  o->addStretch();
  // Same order as the entries of cbScheduleType, whose index selects the page.
  for (QWidget* p : {daily, weekly, monthly, once}) SchedulePages->addWidget(p);
  v->addWidget(SchedulePages);
  v->addWidget(lbScheduleStr = Named(new QLabel, "lbScheduleStr"));
  lbScheduleStr->setWordWrap(true);
  v->addWidget(cbDisableTask = Named(new QCheckBox(LocaliseText(QStringLiteral("Disable Task"))), "cbDisableTask"));
  v->addStretch();
  // One handler serves all the schedule controls, because any of them can change both texts. It is
  // connected after the boxes are filled, and UpdateSchedule returns at once while no editor is
  // set.
  const auto update = [this] { UpdateSchedule(); };
  connect(cbScheduleType, &QComboBox::currentIndexChanged, this, update);
  connect(dtpTime, &QTimeEdit::timeChanged, this, update);
  for (QSpinBox* s : {seDay, seWeekInterval, seMonthlyDate}) connect(s, &QSpinBox::valueChanged, this, update);
  for (QCheckBox* c : DayBoxes) connect(c, &QCheckBox::toggled, this, update);
  for (QRadioButton* r : {rbMonthlyDate, rbMonthlyDow}) connect(r, &QRadioButton::toggled, this, update);
  for (QComboBox* c : {cbMonthlyDowWeek, cbMonthlyDowDay}) connect(c, &QComboBox::currentIndexChanged, this, update);
  connect(dpOnceDate, &QDateEdit::dateChanged, this, update);
  connect(cbDisableTask, &QCheckBox::toggled, this, update);
  return page;
}

QWidget* TFrmTaskEditor::MakeDestinationPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  form->addRow(LocaliseText(QStringLiteral("Writer:")), cbWriter = Named(new QComboBox, "cbWriter"));
  form->addRow(LocaliseText(QStringLiteral("Speed:")), cbSpeed = Named(new QComboBox, "cbSpeed"));
  for (const QString& s : TaskSpeedChoices()) cbSpeed->addItem(s);
  form->addRow(LocaliseText(QStringLiteral("Disc label:")), edDiscLabel = Named(new QLineEdit, "edDiscLabel"));
  // The limit also applies to setText: a longer stored label is shown, and read back, cut to its
  // first 32 characters.
  edDiscLabel->setMaxLength(32);
  form->addRow(cbMultisession = Named(new QCheckBox(LocaliseText(QStringLiteral("Multisession"))), "cbMultisession"));
  cbMultisession->setToolTip(LocaliseText(QStringLiteral("Keep disc writable for further backups")));
  return page;
}

QWidget* TFrmTaskEditor::MakeStatisticsPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  form->addRow(LocaliseText(QStringLiteral("Items:")), lbItems = Named(new QLabel, "lbItems"));
  form->addRow(LocaliseText(QStringLiteral("Total Items:")), lbTotalItems = Named(new QLabel, "lbTotalItems"));
  form->addRow(LocaliseText(QStringLiteral("Total Size:")), lbTotalSize = Named(new QLabel, "lbTotalSize"));
  form->addRow(LocaliseText(QStringLiteral("Backups:")), lbBackups = Named(new QLabel, "lbBackups"));
  form->addRow(LocaliseText(QStringLiteral("Last Backup:")), lbLastBackup = Named(new QLabel, "lbLastBackup"));
  form->addRow(LocaliseText(QStringLiteral("Next Run Time:")), lbNextRun = Named(new QLabel, "lbNextRun"));
  return page;
}

void TFrmTaskEditor::ShowValues() {
  // The setters below emit change signals, and the references e and s point at the live editor.
  // Without this flag the first changed control would run ReadValues and overwrite values not yet
  // shown, such as s.Time, with what the controls held before.
  FLoading = true;
  const TTaskEditor& e = *FEditor;
  edName->setText(e.Name);
  edRunAs->setText(e.RunAs);
  cbRunOnlyIfLoggedOn->setChecked(e.RunOnlyIfLoggedOn);
  lxItems->clear();
  lxItems->addItems(e.Items);
  const TScheduleChoice& s = e.Schedule;
  cbScheduleType->setCurrentIndex(s.ScheduleType);
  SchedulePages->setCurrentIndex(s.ScheduleType);
  dtpTime->setTime(s.Time);
  seDay->setValue(s.DayInterval);
  seWeekInterval->setValue(s.WeekInterval);
  for (int i = 0; i < 7; ++i) DayBoxes[i]->setChecked(s.WeekDays & kDayBits[i]);
  // Qt does not let the checked button of an exclusive pair be unchecked directly. Setting both
  // works in either direction, because the call that passes true moves the mark.
  rbMonthlyDate->setChecked(s.MonthlyByDate);
  rbMonthlyDow->setChecked(!s.MonthlyByDate);
  seMonthlyDate->setValue(s.MonthlyDate);
  cbMonthlyDowWeek->setCurrentIndex(s.MonthlyWeek);
  cbMonthlyDowDay->setCurrentIndex(s.MonthlyDay);
  dpOnceDate->setDate(s.OnceDate);
  cbDisableTask->setChecked(e.DisableTask);
  // The list is rebuilt for each showing from the editor's current writers. The drive letter
  // travels as item data, so ReadValues need not take it out of the text.
  cbWriter->clear();
  for (const TSchedulerWriter& w : e.Writers()) cbWriter->addItem(w.Text, QChar::fromLatin1(w.Letter));
  // An unknown letter gives index -1, which leaves the box without a choice; ReadValues then
  // stores 0 as the writer.
  cbWriter->setCurrentIndex(cbWriter->findData(QChar::fromLatin1(e.Writer)));
  // Only the first choice is shown translated. It is set before the search, so that a Speed read
  // earlier from the box as translated text is found again.
  cbSpeed->setItemText(0, LocaliseText(TaskSpeedChoices().front()));
  // findText gives -1 for a speed that is not in the list, and max turns that into 0, the first
  // choice.
  cbSpeed->setCurrentIndex(std::max(0, cbSpeed->findText(e.Speed)));
  edDiscLabel->setText(e.DiscLabel);
  cbMultisession->setChecked(e.Multisession);
  lbBackups->setText(QString::number(e.Nb));
  lbLastBackup->setText(e.LastRunText());
  FLoading = false;
  // Has to follow the reset of FLoading, or it would return without filling the two texts. It also
  // reads the controls back, so a value that a control had to limit is limited in the editor too.
  UpdateSchedule();
}

// Copies all that can be edited directly. The account is read-only, and the items are left out
// because they change through AddItem and DeleteItem on the editor.
void TFrmTaskEditor::ReadValues() {
  TTaskEditor& e = *FEditor;
  e.Name = edName->text();
  e.RunOnlyIfLoggedOn = cbRunOnlyIfLoggedOn->isChecked();
  TScheduleChoice& s = e.Schedule;
  s.ScheduleType = cbScheduleType->currentIndex();
  // Keeps hours and minutes and drops the rest: 08:30:45 is stored as 08:30:00.
  s.Time = QTime(dtpTime->time().hour(), dtpTime->time().minute());
  s.DayInterval = seDay->value();
  s.WeekInterval = seWeekInterval->value();
  // The loop only adds bits, so without this reset a day that was unticked would stay in the
  // schedule.
  s.WeekDays = 0;
  for (int i = 0; i < 7; ++i)
    if (DayBoxes[i]->isChecked()) s.WeekDays |= kDayBits[i];
  s.MonthlyByDate = rbMonthlyDate->isChecked();
  s.MonthlyDate = seMonthlyDate->value();
  s.MonthlyWeek = cbMonthlyDowWeek->currentIndex();
  s.MonthlyDay = cbMonthlyDowDay->currentIndex();
  s.OnceDate = dpOnceDate->date();
  e.DisableTask = cbDisableTask->isChecked();
  const QVariant letter = cbWriter->currentData();
  // With no writer chosen the data is invalid and the letter becomes 0.
  e.Writer = letter.isValid() ? letter.toChar().toLatin1() : 0;
  e.Speed = cbSpeed->currentText();
  e.DiscLabel = edDiscLabel->text();
  e.Multisession = cbMultisession->isChecked();
}

// The controls are read first because ScheduleText and NextRunText describe the editor's values,
// not what is on screen.
void TFrmTaskEditor::UpdateSchedule() {
  if (FLoading || !FEditor) return;
  ReadValues();
  SchedulePages->setCurrentIndex(cbScheduleType->currentIndex());
  // Only the fields of the chosen monthly form can be edited, but ReadValues keeps the values of
  // both, so switching back and forth loses nothing.
  seMonthlyDate->setEnabled(rbMonthlyDate->isChecked());
  cbMonthlyDowWeek->setEnabled(rbMonthlyDow->isChecked());
  cbMonthlyDowDay->setEnabled(rbMonthlyDow->isChecked());
  lbScheduleStr->setText(FEditor->ScheduleText());
  lbNextRun->setText(FEditor->NextRunText(QDateTime::currentDateTime()));
}

bool TFrmTaskEditor::Execute(bool) {
  ShowValues();
  // The same dialog object serves one task after another, so it is brought back to the first page.
  Pages->setCurrentIndex(0);
  edName->setFocus();
  // textChanged is not emitted when the new name equals the old text, for example empty after
  // empty, so the button is set here as well.
  btnOk->setEnabled(!edName->text().trimmed().isEmpty());
  return exec() == QDialog::Accepted;
}

void TFrmTaskEditor::AddItemClicked() {
  QFileDialog dialog(this, LocaliseText(QStringLiteral("Files / Folders to backup")));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly, false);
  if (dialog.exec() != QDialog::Accepted) return;
  // ShowValues below refills the controls from the editor. A name or label typed since the last
  // read has not reached the editor yet and would be lost without this call.
  ReadValues();
  for (const QString& path : dialog.selectedFiles()) FEditor->AddItem(path);
  ShowValues();
}

// Name, writer, speed and label do not run UpdateSchedule, so they are read here before Ok looks
// at them. If Ok returns false the dialog stays open with the input as it was.
void TFrmTaskEditor::OkClicked() {
  ReadValues();
  if (FEditor->Ok(QDateTime::currentDateTime())) accept();
}

// Brings up the page and moves the focus before the box opens, so the user returns to the control
// in question. The control is given by its object name, such as "edName"; a name that is not found
// leaves the focus where it is.
void TFrmTaskEditor::Warn(TEditorPage page, const QString& control, const QString& text) {
  Pages->setCurrentIndex(int(page));
  if (auto* w = findChild<QWidget*>(control)) w->setFocus();
  QMessageBox::warning(this, kEditorCaption, text);
}

bool TFrmTaskEditor::AskYesNo(TEditorPage page, const QString& control, const QString& text) {
  Pages->setCurrentIndex(int(page));
  if (auto* w = findChild<QWidget*>(control)) w->setFocus();
  // Only Yes gives true; closing the box counts as No.
  return QMessageBox::question(this, kEditorCaption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TFrmTaskEditor::ShowError(const QString& text) { QMessageBox::critical(this, kEditorCaption, text); }

// The translated pattern is filled from left to right, files first, so a translation has to keep
// that order. With 3 files and 2 folders it becomes "3 Files, %d Folders" and then "3 Files, 2
// Folders". A pattern with a single %d shows the files alone.
void TFrmTaskEditor::ShowCounts(const TItemCounts& c) {
  const QString pattern = LocaliseText(QStringLiteral("%d Files, %d Folders"));
  const auto text = [&pattern](int files, int folders) {
    QString t = pattern;
    t.replace(t.indexOf(QStringLiteral("%d")), 2, QString::number(files));
    const qsizetype second = t.indexOf(QStringLiteral("%d"));
    return second < 0 ? t : t.replace(second, 2, QString::number(folders));
  };
  lbItems->setText(text(c.Files, c.Folders));
  lbTotalItems->setText(text(c.TotalFiles, c.TotalFolders));
  lbTotalSize->setText(FormatByteSize(c.Size));
}
