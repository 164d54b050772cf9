#include "control_client/logs/wait_worker.h"

#include <system_error>

#include "control_client/logs/dialog_realtime.h"

bool WaitWorker::Start(bool async) {
  if (worker_.joinable()) return false;
  try {
    worker_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  if (!async) worker_.join();
  return true;
}

void WaitWorker::Join() {
  if (worker_.joinable()) worker_.join();
}

void WaitWorker::RequestCancel() {
  std::lock_guard<std::mutex> hold(lock_);
  cancel_ = true;
}

bool WaitWorker::CancelRequested() const {
  std::lock_guard<std::mutex> hold(lock_);
  return cancel_;
}

int WaitWorker::GetProgress() const {
  std::lock_guard<std::mutex> hold(lock_);
  return progress_;
}

int WaitWorker::GetState() const {
  std::lock_guard<std::mutex> hold(lock_);
  return state_;
}

void WaitWorker::SetState(int state) {
  std::lock_guard<std::mutex> hold(lock_);
  state_ = state;
}

void WaitWorker::Report(int progress, int state) {
  std::lock_guard<std::mutex> hold(lock_);
  if (progress >= 0) progress_ = progress;
  state_ = state;
  if (callback_ != nullptr) callback_->OnProgress(progress_, static_cast<unsigned>(state_));
}
