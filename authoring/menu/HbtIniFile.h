#pragma once
// The text of a template file: UTF-8 INI sections of "key=value" lines, kept in file
// order with their line numbers. A value that would not survive a line of its own (line
// breaks, blanks at either end, a leading quote) is written quoted with backslash escapes.
// Reading bounds the file, its lines and its sections; a broken file is an error that
// names the file and the line.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

class THbtIniFile {
 public:
  static constexpr qsizetype kMaxFileSize = qsizetype{16} * 1024 * 1024;
  static constexpr qsizetype kMaxLineLength = qsizetype{256} * 1024;
  static constexpr int kMaxSections = 200000;

  struct TEntry {
    QString Key;
    QString Value;
    int Line = 0;
  };
  struct TSection {
    QString Name;
    std::vector<TEntry> Entries;
    int Line = 0;
    // Null when the key is not there.
    const TEntry* Find(const QString& key) const;
    void Add(const QString& key, const QString& value) { Entries.push_back({key, value, 0}); }
  };

  // Replaces the content; false with Error() set when the text is not a template file.
  bool Parse(const QByteArray& data, const QString& fileName);
  QByteArray Serialize() const;

  const TSection* Find(const QString& name) const;
  // A new section at the end (or the one of that name).
  TSection& Section(const QString& name);
  const std::vector<TSection>& Sections() const { return FSections; }
  const QString& Error() const { return FError; }
  const QString& FileName() const { return FFileName; }

  // "file:line: message", or "file: message" without a line.
  QString Message(int line, const QString& text) const;

 private:
  bool Fail(int line, const QString& text);

  std::vector<TSection> FSections;
  QHash<QString, int> FIndex;
  QString FError;
  QString FFileName;
};
