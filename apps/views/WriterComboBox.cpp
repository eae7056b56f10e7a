/*
 * Fills a combo box with the list of writers that a holder publishes, and keeps the box up to date
 * through the holder's callback.
 */
#include "apps/views/WriterComboBox.h"

#include <QComboBox>
#include <QPointer>

void ShowWriterList(QComboBox& combo, const TWriterList& list) {
  combo.clear();
  for (const TWriterListLine& line : list.Lines)
    combo.addItem(line.Text, line.Letter != 0 ? QVariant(QChar::fromLatin1(line.Letter)) : QVariant());
  // Comes after the items are added, because clear() has reset the index.
  combo.setCurrentIndex(list.Current);
  combo.setEnabled(list.Enabled);
}

void FillComboBox(TMediaInfosHolder& holder, QComboBox* combo, bool refreshFirst, char defaultDrive,
                  bool addISOOutput) {
  // Without a given drive the present choice is kept. It must be read now, since publishing the
  // list clears the box; lines without a letter hold no QChar and are passed over.
  if (defaultDrive == 0 && combo != nullptr && combo->currentData().typeId() == QMetaType::QChar)
    defaultDrive = combo->currentData().toChar().toLatin1();
  holder.OnWriterList = nullptr;
  if (combo != nullptr) {
    // The box may go before the holder publishes again.
    holder.OnWriterList = [box = QPointer<QComboBox>(combo)](const TWriterList& list) {
      if (box) ShowWriterList(*box, list);
    };
  }
  holder.FillWriterList(refreshFirst, defaultDrive, addISOOutput);
}
