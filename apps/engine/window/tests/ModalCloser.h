#pragma once
// Answers the next modal dialog the code under test opens: runs check on it, then
// rejects it, from the event loop the dialog itself runs.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

inline void RejectNextModal(std::function<void(QDialog&)> check = {}) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, check = std::move(check)] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    if (check) check(*dialog);
    dialog->reject();
  });
  timer->start();
}
