#pragma once
// One running window per suite program can be brought forward by another program of the
// same user: the window listens on a local socket named after its program in the user's
// private runtime folder (whose permissions keep other users out), and Starter asks it
// to raise itself. This stands in for looking up a top-level window by its title.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

// Listens for the requests of one program's window for as long as it lives. When
// another instance of the program already listens, this one stays silent.
class TRunningInstanceListener : public QObject {
  Q_OBJECT
 public:
  // program: the product table's program name ("Manager", "Tuner", ...); raise is
  // called on this object's thread for every raise request.
  TRunningInstanceListener(const QString& program, std::function<void()> raise, QObject* parent = nullptr);
  ~TRunningInstanceListener() override;

  bool IsListening() const;

 private:
  void OnNewConnection();

  std::function<void()> FRaise;
  std::unique_ptr<QLocalServer> FServer;
};

// The socket path of program's listener; empty without a private runtime folder.
QString RunningInstanceSocketPath(const QString& program);
// True when a window of program listens now.
bool IsProgramRunning(const QString& program);
// Asks the running window of program to come forward; false when none answered.
bool RaiseRunningProgram(const QString& program);
