#pragma once
// The INI form of translation and originals files: UTF-16 little-endian text with a
// byte-order mark, "[section]" lines followed by "key=value" lines, CR LF line ends.
// Reading skips the byte-order mark, trims lines, keys and values, skips empty lines
// and ";" comments, and compares section and key names without regard to case.
// Sections and keys keep the order in which they were first read or written.

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class TUnicodeIniFile {
 public:
  // Files larger than this are refused as not being translation files.
  static constexpr qint64 kMaxFileSize = qint64{64} * 1024 * 1024;

  // Replaces the content with the file's. False, with the reason in error and the
  // content empty, when the file cannot be read or is too large.
  bool LoadFromFile(const QString& path, QString* error = nullptr);
  // Replaces the content with the parsed text (already decoded).
  void LoadFromText(const QString& text);
  void Clear();

  bool SectionExists(const QString& section) const;
  // Every section name, in file order.
  QStringList SectionNames() const;
  bool ValueExists(const QString& section, const QString& key) const;
  QString ReadString(const QString& section, const QString& key, const QString& fallback = {}) const;
  // A decimal value; fallback when missing or not a number.
  int ReadInteger(const QString& section, const QString& key, int fallback) const;
  // "1" / "0" (any other number counts as true); fallback when missing or not a number.
  bool ReadBool(const QString& section, const QString& key, bool fallback) const;

  // Sets the value, adding the section or key at the end when missing.
  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);
  void WriteBool(const QString& section, const QString& key, bool value);

  // The file text: every section, its key lines and an empty line, CR LF ends.
  QString ToText() const;
  // Writes the text as UTF-16LE with a byte-order mark, replacing the file in one
  // step; an existing file is kept when writing fails.
  bool SaveToFile(const QString& path, QString* error = nullptr) const;

 private:
  struct Section {
    QString name;
    std::vector<std::pair<QString, QString>> values;
    QHash<QString, size_t> index;  // lower-case key -> position in values
  };
  const Section* FindSection(const QString& name) const;
  Section& SectionFor(const QString& name);
  static void SetValue(Section& section, const QString& key, const QString& value, bool keepFirst);

  std::vector<Section> sections_;
  QHash<QString, size_t> index_;  // lower-case section name -> position
};
