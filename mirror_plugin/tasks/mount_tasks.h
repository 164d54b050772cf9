// The mount of a device's targets through the local initiator (the Kestrin mount): on this node
// for a partner that asked (CAsyncTaskKestrinMount), and on this node and then every partner,
// waiting for each partner's own task (CAsyncTaskGlobalKestrinMount). Constructed, given the
// device by Init (87 without one) and started with Run.
#pragma once

#include <cstdint>

#include "mirror_plugin/runtime/async_task.h"

namespace duplane {

class CHADevice;

// How often a partner's mount task is polled, and how long it may take in all before the
// global mount gives up on it (status 1627, error 1460).
inline constexpr uint32_t kPartnerPollIntervalMs = 1000;
inline constexpr uint32_t kPartnerTaskWaitLimitMs = 600000;

class CAsyncTaskKestrinMount final : public CAsyncTaskCustom {
 public:
  explicit CAsyncTaskKestrinMount(uint64_t task_id);
  ~CAsyncTaskKestrinMount() override;
  uint32_t Init(CHADevice* device);

 protected:
  uint32_t ExecuteTask() override;

 private:
  CHADevice* device_ = nullptr;
};

class CAsyncTaskGlobalKestrinMount final : public CAsyncTaskCustom {
 public:
  explicit CAsyncTaskGlobalKestrinMount(uint64_t task_id);
  ~CAsyncTaskGlobalKestrinMount() override;
  uint32_t Init(CHADevice* device);

 protected:
  uint32_t ExecuteTask() override;

 private:
  CHADevice* device_ = nullptr;
};

}  // namespace duplane
