#include "apps/engine/core/AnswerWindow.h"

#include "apps/engine/core/EngineRun.h"
#include "apps/manager/project/FenwixProject.h"
#include "foundation/log/Log.h"

namespace {

// The writer the dialog would preselect: the project's (a hand-off list names it), else the first.
char PreselectedWriter(TEngineRun& run) {
  const auto writers = run.Writers(true);
  const char wanted = run.Project().DefaultWriter();
  for (const auto& writer : writers)
    if (writer.first == wanted) return wanted;
  return writers.empty() ? 0 : writers.front().first;
}

}  // namespace

void TAnswerWindow::CloseWindow() {
  if (FClosed || (FRun && !FRun->CloseQuery())) return;
  FClosed = true;
  if (FRun) FRun->Close();
  if (OnClosed) OnClosed();
}

void TAnswerWindow::ShowOutcome(const TRunOutcome& Outcome) {
  FOutcome = Outcome;
  if (FClosesWhenFinished && Finished(FState)) CloseWindow();
}

TAnswer TAnswerWindow::Ask(TQuestion q, const QString&, bool) {
  FAsked.push_back(q);
  return FAnswers.Answer(q);
}

bool TAnswerWindow::AskFolder(QString& Folder) {
  Folder = FAnswers.Value(QStringLiteral("Folder")).value_or(QString());
  return !Folder.isEmpty();
}

bool TAnswerWindow::AskText(const QString&, const QString&, QString& Text) {
  if (const auto v = FAnswers.Value(QStringLiteral("VolumeName"))) Text = *v;
  return true;  // the proposal stands when the file names none
}

bool TAnswerWindow::AskImageFile(QString& FileName) {
  FileName = FAnswers.Value(QStringLiteral("ImageFile")).value_or(QString());
  return !FileName.isEmpty();
}

QString TAnswerWindow::NamedWriter() const {
  return FAnswers.Value(QStringLiteral("Writer")).value_or(QString()).trimmed();
}

bool TAnswerWindow::ImageFileChosen() const {
  return NamedWriter().compare(QStringLiteral("ISO"), Qt::CaseInsensitive) == 0;
}

bool TAnswerWindow::SelectWriter(TEngineRun& run) {
  TWriterChoice choice;
  const QString writer = NamedWriter();
  if (ImageFileChosen())
    choice.IsoFile = true;
  else if (!writer.isEmpty())
    choice.Letter = writer.at(0).toUpper().toLatin1();
  else
    choice.Letter = PreselectedWriter(run);
  choice.Speed = FAnswers.Value(QStringLiteral("Speed")).value_or(QString());
  choice.Answered = true;
  if (const auto name = FAnswers.Value(QStringLiteral("VolumeName"))) {
    choice.VolumeName = *name;
    choice.VolumeNameEdited = true;
  }
  if (!choice.IsoFile) {
    run.LookAtWriter(choice.Letter);
    if (run.MultisessionSwitchOffered())
      run.AnswerMultisessionSwitch(Ask(TQuestion::SwitchToMultisession, QString(), false) == TAnswer::Yes);
  }
  if (run.AcceptWriter(choice)) return true;
  if (choice.IsoFile)
    AddToLog(LK_ERROR, QStringLiteral("The image file named in the answer file was refused"));
  else if (!writer.isEmpty())
    AddToLogFmt(LK_ERROR, QStringLiteral("The writer %s: named in the answer file was refused"),
                {QString(QLatin1Char(choice.Letter))});
  else if (choice.Letter == 0)
    AddToLog(LK_ERROR, QStringLiteral("No writer found, and the answer file names none"));
  else
    AddToLogFmt(LK_ERROR, QStringLiteral("The writer [%s] was refused (the answer file names none)"),
                {QString(QLatin1Char(choice.Letter))});
  return false;
}

bool TAnswerWindow::AskFileProblem(const QString& FileName, int Type, bool Fix) {
  // As the dialog: only the three problems it explains are asked at all.
  if (Type < 1 || Type > 3) return false;
  const QString name = QStringLiteral("FileProblem");
  const QString value = FAnswers.Value(name).value_or(QString()).trimmed();
  if (value.compare(QStringLiteral("Fix"), Qt::CaseInsensitive) == 0) return true;
  if (value.compare(QStringLiteral("Abort"), Qt::CaseInsensitive) == 0) return false;
  const QString outcome = Fix ? QStringLiteral("fixed") : QStringLiteral("not fixed, the image is aborted");
  AddToLog(LK_IMPORTANT, QStringLiteral("The answer file does not answer %1 (Fix or Abort): the file \"%2\" is %3")
                             .arg(name, FileName, outcome));
  return Fix;
}
