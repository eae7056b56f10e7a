#include "apps/manager/window/ExplorerFit.h"

#include <QFileInfo>
#include <algorithm>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/queues/ShellInfoHolder.h"
#include "foundation/locale/LocaliseText.h"

TExplorerFit::TExplorerFit(TFenwixProject& project, std::function<std::int64_t()> targetSize)
    : FProject(project), FTargetSize(std::move(targetSize)) {}

void TExplorerFit::SetShellInfo(TShellInfoHolder* holder, std::function<void()> repaint) {
  FHolder = holder;
  FRepaint = std::move(repaint);
  FStarted.clear();
}

bool TExplorerFit::Active() const { return FHolder && FProject.ProjectMode() != PROJECT_KIND_ASK; }

TShellObjectSizeParser& TExplorerFit::Parser(const QString& path) {
  TShellObjectSizeParser& parser = FHolder->GetEntry(path);
  const TShellObjectSizeParser*& started = FStarted[path];
  if (started != &parser) {
    started = &parser;
    parser.ThreadLoad([repaint = FRepaint](TShellObjectSizeParser&) {
      if (repaint) repaint();
    });
  }
  return parser;
}

TExplorerMarker TExplorerFit::Marker(const QString& path) {
  if (!Active()) return EM_CanAdd;
  return MarkerOf(Parser(path), FProject, FTargetSize());
}

bool TExplorerFit::Hint(const QString& path, bool folder, QString& header, QString& text) {
  if (!Active()) return false;
  TShellObjectSizeParser& parser = Parser(path);
  header = parser.DisplayName().isEmpty() ? QFileInfo(path).fileName() : parser.DisplayName();
  text = HintOf(parser, FProject, MarkerOf(parser, FProject, FTargetSize()), folder);
  return true;
}

TExplorerMarker TExplorerFit::MarkerOf(const TShellObjectSizeParser& parser, const TFenwixProject& project,
                                       std::int64_t targetSize) {
  if (!parser.Parsed()) return EM_Measuring;
  const std::uint8_t kind = project.ProjectMode();
  if (project.KindInfo().Audio && !parser.ContainsAudio()) return EM_NoAudio;
  if (parser.PresentInProject()) return EM_Present;
  std::int64_t sum = 0;
  bool tooBig = false;
  if (kind == PROJECT_KIND_AUDIOCD) {
    // The target in 1/60000 ms, the project's total and the parser's times in microseconds.
    tooBig = parser.LongerThan(sum, targetSize / 60 - project.TotalSize());
  } else if (kind == PROJECT_KIND_AUDIOMP3) {
    // The space left holds MP3 estimates: it is compared as the playing time it holds.
    const std::int64_t left = targetSize - project.TotalSize();
    const int kbps = std::max(1, project.MP3TargetBitrateKps());
    tooBig =
        parser.LongerThan(sum, left <= 0 ? -1 : static_cast<std::int64_t>(static_cast<double>(left) * 8000.0 / kbps));
  } else {
    tooBig = parser.BiggerThan(sum, targetSize - project.TotalSize());
  }
  return tooBig ? EM_TooBig : EM_CanAdd;
}

QString TExplorerFit::HintOf(const TShellObjectSizeParser& parser, const TFenwixProject& project,
                             TExplorerMarker marker, bool folder) {
  const auto pick = [folder](const char* forFolder, const char* forFile) {
    return LocaliseText(folder ? forFolder : forFile);
  };
  if (marker == EM_Measuring)
    return pick("This folder is currently being parsed, please wait...",
                "This file is currently being checked, please wait...");
  if (project.KindInfo().Audio) {
    if (parser.ContainsAudio())
      return pick("This folder contains some audio files compatible with current project",
                  "This file is a valid audio file and can be added in current project");
    return pick("No valid audio file has been founded in this folder",
                "This file is not a valid audio file and can't be added in current project");
  }
  switch (marker) {
    case EM_Present: return LocaliseText("This file is already present in current project");
    case EM_TooBig:
      return pick("This folder (including subfolders) is too big to fit in current project",
                  "This file is too big to fit in current project");
    default: return pick("This folder can be added in current project", "This file can be added in current project");
  }
}
