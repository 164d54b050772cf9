#pragma once

#include <atomic>

#include "control_client/logs/dialog_realtime.h"

// A progress dialog that keeps the last progress and state a wait reported.
class RecordedProgress : public IDialogRealtime {
 public:
  void OnProgress(int progress, unsigned state) override {
    lastProgress = progress;
    lastState = state;
  }
  std::atomic<int> lastProgress{-1};
  std::atomic<unsigned> lastState{99};
};
