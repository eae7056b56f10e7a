#pragma once
// The writers the Scheduler offers and runs on, each with its stable drive letter.

#include <QString>
#include <memory>
#include <vector>

class TAspi;

struct TSchedulerWriter {
  char Letter = 0;
  QString Text;
  uint32_t UnitCode = 0;
};

class IWriterSource {
 public:
  virtual ~IWriterSource() = default;
  // False when no transport to the drives could be opened.
  virtual bool Connected() = 0;
  virtual std::vector<TSchedulerWriter> Writers() = 0;
};

// The drive layer's writers (pass-through and virtual recorders).
class TAspiWriterSource : public IWriterSource {
 public:
  TAspiWriterSource();
  ~TAspiWriterSource() override;
  bool Connected() override;
  std::vector<TSchedulerWriter> Writers() override;

 private:
  std::unique_ptr<TAspi> FAspi;
  bool FTried = false, FConnected = false;
};

// The speed choices a task may hold: the first is "Auto" (any speed), stored as its
// text, or "MAX" by older files.
const std::vector<QString>& TaskSpeedChoices();
bool IsTaskSpeed(const QString& speed);
