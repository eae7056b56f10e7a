#pragma once
// Text lines kept with their original order, so that a translated text can be put
// back line by line: Original holds every distinct line of Items once, sorted, with
// the index of its first occurrence.

#include <QObject>
#include <QStringList>
#include <utility>
#include <vector>

class TTextStorage : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
  Q_PROPERTY(bool CaseSensitive READ CaseSensitive WRITE SetCaseSensitive)

 public:
  using TOriginalLine = std::pair<QString, int>;

  explicit TTextStorage(QObject* parent = nullptr) : QObject(parent) {}

  const QStringList& Items() const { return FItems; }
  void SetItems(const QStringList& lines);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);
  const std::vector<TOriginalLine>& Original() const { return FOriginal; }

  // One line changed in place (as a translation does); Original stays.
  void SetLine(int index, const QString& text);
  void Clear();
  // Every line of Original back at its index in Items; Items grows with empty lines
  // when it is too short.
  void Restore();
  // Items as one text, lines joined by line feeds.
  QString Text() const { return FItems.join(QLatin1Char('\n')); }

 private:
  void RebuildOriginal();

  QStringList FItems;
  bool FCaseSensitive = true;
  std::vector<TOriginalLine> FOriginal;
};
