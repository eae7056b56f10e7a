#include "apps/engine/core/ReadBackCheck.h"

TReadBackCheck::TReadBackCheck(IBufferPoster& poster)
    : FPoster(poster), FSelf(std::make_shared<TReadBackCheck*>(this)) {}

TReadBackCheck::~TReadBackCheck() {
  Stop();
  if (FThread.joinable()) FThread.join();
}

void TReadBackCheck::Start(TWork work, TProgress onProgress, TDone onDone) {
  if (FThread.joinable()) FThread.join();
  FOnProgress = std::move(onProgress);
  FOnDone = std::move(onDone);
  {
    std::lock_guard guard(FLock);
    FStop = false;
  }
  FThread = std::thread([this, work = std::move(work), weak = std::weak_ptr<TReadBackCheck*>(FSelf)] {
    const TReadBackResult result = work(*this);
    FPoster.PostToOwner([weak, result] {
      if (auto self = weak.lock()) {
        TReadBackCheck& check = **self;
        check.FThread.join();
        if (check.FOnDone) check.FOnDone(result);
      }
    });
  });
}

void TReadBackCheck::Stop() {
  std::lock_guard guard(FLock);
  FStop = true;
}

bool TReadBackCheck::StopAsked() {
  std::lock_guard guard(FLock);
  return FStop;
}

bool TReadBackCheck::Tick(int64_t Position, int64_t Max) {
  FPoster.PostToOwner([weak = std::weak_ptr<TReadBackCheck*>(FSelf), Position, Max] {
    if (auto self = weak.lock(); self && (*self)->FOnProgress) (*self)->FOnProgress(Position, Max);
  });
  return !StopAsked();
}
