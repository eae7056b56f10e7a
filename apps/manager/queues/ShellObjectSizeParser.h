#pragma once
// The background figures of one path that the shell browser shows: a file's size,
// playing time and audio, a folder's sum over everything below it, measured one
// shell-size job per file or folder.

#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class TFenwixProject;
class TShellInfoHolder;
class TShellObjectSizeParser;

// Main thread: the job of the parser has ended.
using TParserNotify = std::function<void(TShellObjectSizeParser& Parser)>;

class TShellObjectSizeParser {
 public:
  // FullPath loses a trailing "/"; the holder gives the children and the queue.
  TShellObjectSizeParser(const QString& FullPath, TFenwixProject& Project, TShellInfoHolder& Holder);

  // In a worker: measures this path and queues the entries of a folder.
  void Parse();
  // Queues the parser, unless it is parsed; Notification comes on the main thread.
  void ThreadLoad(TParserNotify Notification);

  // This parser and everything below it.
  bool Parsed() const;
  std::int64_t RecurseSize() const;
  // Add to the result, descending while it does not exceed the check.
  bool BiggerThan(std::int64_t& ResultSize, std::int64_t CheckSize) const;
  bool LongerThan(std::int64_t& ResultDuration, std::int64_t CheckDuration) const;
  bool ContainsAudio() const;
  // A folder or file of the project whose source is this path, case ignored (main thread).
  bool PresentInProject() const;

  const QString& FullPath() const { return FFullPath; }
  QString DisplayName() const;
  bool IsFolder() const;
  std::int64_t Size() const;
  // Microseconds.
  std::int64_t Duration() const;
  void SetDuration(std::int64_t v);
  // The shell view's node; the view keeps it.
  void* ExplorerNode = nullptr;

 private:
  std::vector<TShellObjectSizeParser*> SubEntries() const;
  bool ParsedSelf() const;
  // Claims the parse for one worker; false when parsed or being parsed.
  bool StartParse();
  void ParseFolder();

  const QString FFullPath;
  TFenwixProject& FProject;
  TShellInfoHolder& FHolder;
  // Guards every field below.
  mutable std::mutex FLock;
  std::vector<TShellObjectSizeParser*> FSubEntries;  // owned by the holder
  std::int64_t FSize = 0, FDuration = 0;
  bool FAudioValid = false, FParsed = false, FParsing = false, FIsFolder = false;
  QString FDisplayName;
  // The last notification asked for, which the entries below get too.
  TParserNotify FNotification;
};
