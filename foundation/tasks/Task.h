#pragma once
// Tasks run by the task pool: a single task, or a sliced task whose slices run in
// parallel and are waited for together.

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ipc/Wait.h"

// No time limit for waitfor.
using fenwix::platform::INFINITE;

enum class TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError, wrIOCompletion };

class ITask;
using TTaskArray = std::vector<std::shared_ptr<ITask>>;
// Called with the task (the slice), its id and the number of slices of the job.
using TTaskProcRec = std::function<void(ITask& task, int id, int count)>;

class ITask {
 public:
  virtual ~ITask() = default;
  // No private data is kept: get_private answers false, set_private stores nothing.
  virtual bool get_private(void* priv) = 0;
  virtual void set_private(const void* priv) = 0;
  virtual QString getname() = 0;
  virtual void setname(const QString& aname) = 0;
  // True once the task has run (also when its procedure threw).
  virtual bool completed() = 0;
  virtual int getid() = 0;
  virtual int getcount() = 0;
  // wrSignaled once run; wrAbandoned when the pool closed before running it.
  virtual TWaitResult waitfor(uint32_t TimeOutMs) = 0;
  // Runs the procedure; an exception it throws is kept, never passed on.
  virtual void execute() = 0;
  virtual TTaskArray tasks() = 0;
  // The first exception the procedure threw, or none.
  virtual std::exception_ptr geterror() = 0;
  // Releases the waiters of a task that will never run.
  virtual void abandon() = 0;
};

class TBaseTask : public ITask, public std::enable_shared_from_this<TBaseTask> {
 public:
  TBaseTask(int id, int count, TTaskProcRec proc);

  bool get_private(void*) override { return false; }
  void set_private(const void*) override {}
  QString getname() override;
  void setname(const QString& aname) override;
  bool completed() override { return waitfor(0) == TWaitResult::wrSignaled; }
  int getid() override { return Fid; }
  int getcount() override { return FCount; }
  TWaitResult waitfor(uint32_t TimeOutMs) override;
  void execute() override;
  TTaskArray tasks() override { return {shared_from_this()}; }
  std::exception_ptr geterror() override;
  void abandon() override;

 private:
  enum class TState { Pending, Done, Abandoned };

  const int Fid;
  const int FCount;
  const TTaskProcRec FProc;
  std::mutex FLock;
  std::condition_variable FCompleted;
  TState FState = TState::Pending;
  QString Fname;
  std::exception_ptr FError;
};

class TSlicedTask : public ITask {
 public:
  TSlicedTask(int nb_split, const TTaskProcRec& proc);

  bool get_private(void*) override { return false; }
  void set_private(const void*) override {}
  QString getname() override;
  void setname(const QString& aname) override;
  // All slices have run.
  bool completed() override { return waitfor(0) == TWaitResult::wrSignaled; }
  int getid() override { return 0; }
  int getcount() override { return static_cast<int>(FSubTasks.size()); }
  // Waits for every slice, however many, within one time limit.
  TWaitResult waitfor(uint32_t TimeOutMs) override;
  // Runs every slice in turn on the calling thread.
  void execute() override;
  TTaskArray tasks() override { return FSubTasks; }
  std::exception_ptr geterror() override;
  void abandon() override;

 private:
  TTaskArray FSubTasks;
  std::mutex FLock;
  QString Fname;
};
