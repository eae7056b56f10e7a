#pragma once
// Whether the items the file explorer shows would fit into the project: each path's
// measuring runs once on the shell-size queue, and its marker and balloon text come
// from the result.

#include <QString>
#include <cstdint>
#include <functional>
#include <map>

class TFenwixProject;
class TShellInfoHolder;
class TShellObjectSizeParser;

enum TExplorerMarker { EM_CanAdd, EM_Present, EM_TooBig, EM_NoAudio, EM_Measuring };

class TExplorerFit {
 public:
  // targetSize gives the chosen target (bytes, or 1/60000 ms for an audio CD).
  TExplorerFit(TFenwixProject& project, std::function<std::int64_t()> targetSize);

  // The holder of the measurements (none: no markers); repaint runs on the main thread
  // when a measuring has ended.
  void SetShellInfo(TShellInfoHolder* holder, std::function<void()> repaint);
  // Markers are shown: a holder is set and the kind is chosen.
  bool Active() const;
  // The path's marker, its measuring started on first call; EM_CanAdd when not active.
  TExplorerMarker Marker(const QString& path);
  // The balloon's header (the item's name) and text; false when not active.
  bool Hint(const QString& path, bool folder, QString& header, QString& text);

  static TExplorerMarker MarkerOf(const TShellObjectSizeParser& parser, const TFenwixProject& project,
                                  std::int64_t targetSize);
  static QString HintOf(const TShellObjectSizeParser& parser, const TFenwixProject& project, TExplorerMarker marker,
                        bool folder);

 private:
  TShellObjectSizeParser& Parser(const QString& path);

  TFenwixProject& FProject;
  std::function<std::int64_t()> FTargetSize;
  TShellInfoHolder* FHolder = nullptr;
  std::function<void()> FRepaint;
  // The parser whose measuring was started, by path: a cleared holder gives new ones.
  std::map<QString, const TShellObjectSizeParser*> FStarted;
};
