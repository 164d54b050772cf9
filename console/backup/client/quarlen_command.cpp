/*
 * Gives each command its identity and guards what changes after it is sent. Construction draws a
 * context id from one atomic counter and stamps a first tick, which SetSendTick later replaces.
 * Error text, reply values and tick share the command's lock; payload and receiver are set without
 * it, so they must be in place before other threads see the command.
 */
#include "console/backup/client/quarlen_command.h"

#include <cinttypes>

#include "console/backup/client/command_codes.h"
#include "console/services/log_manager.h"
#include "foundation/sync/critical_section_owner.h"
#include "platform/os/clock.h"

namespace {

std::atomic<uint32_t> contextCounter{1};

}  // namespace

std::string CommandResponse::GetValue(const std::string& key) const {
  const auto found = values_.find(key);
  return found != values_.end() ? found->second : std::string();
}

void CommandResponse::SetValue(const std::string& key, const std::string& value) {
  values_[key] = value;
}

uint32_t QuarlenCommand::ContextGenerator::Next() {
  uint32_t observed = contextCounter.load();
  for (;;) {
    // Once 0xFFFFFFFE is handed out the counter rests at 0xFFFFFFFF; the next call returns 1 and
    // leaves 2. A 0 can come from Restart and also yields 1.
    const uint32_t id = observed == 0xFFFFFFFFu || observed == 0 ? 1 : observed;
    // On failure observed is reloaded with the current counter, so the id is worked out afresh and
    // two threads cannot both take the same step.
    if (contextCounter.compare_exchange_weak(observed, id + 1)) return id;
  }
}

void QuarlenCommand::ContextGenerator::Restart(uint32_t next) { contextCounter.store(next); }

QuarlenCommand::QuarlenCommand(const SharedPtr<QuarlenResponse>& response)
    : context_(ContextGenerator::Next()), response_(response), tick_(os::TickCount()) {
  GetLogManager().LogInfo("Command %s created context=%u 0x%" PRIxPTR, GetCommandName(code_),
                          context_, reinterpret_cast<uintptr_t>(this));
}

QuarlenCommand::QuarlenCommand()
    : QuarlenCommand(SharedPtr<QuarlenResponse>(new QuarlenResponse())) {}

QuarlenCommand::~QuarlenCommand() {
  GetLogManager().LogInfo("Command %s destroyed context=%u 0x%" PRIxPTR, GetCommandName(code_),
                          context_, reinterpret_cast<uintptr_t>(this));
}

void QuarlenCommand::SetBuffer(const void* buffer, uint32_t size) {
  buffer_ = buffer;
  // A null buffer gets size 0 whatever the caller passed.
  bufferSize_ = buffer != nullptr ? size : 0;
}

std::string QuarlenCommand::GetErrorText() const {
  CCriticalSectionOwner hold(&lock_);
  return errorText_;
}

void QuarlenCommand::SetErrorText(const std::string& text) {
  CCriticalSectionOwner hold(&lock_);
  errorText_ = text;
}

// The previous receiver is deleted at once, without the lock, so no other thread may still be
// using it.
void QuarlenCommand::SetReceiver(IDelegateBase* receiver) { receiver_.reset(receiver); }

std::string QuarlenCommand::GetReplyValue(const std::string& key) const {
  CCriticalSectionOwner hold(&lock_);
  return replies_.GetValue(key);
}

void QuarlenCommand::SetReplyValue(const std::string& key, const std::string& value) {
  CCriticalSectionOwner hold(&lock_);
  replies_.SetValue(key, value);
}

uint32_t QuarlenCommand::GetTick() const {
  CCriticalSectionOwner hold(&lock_);
  return tick_;
}

void QuarlenCommand::SetSendTick() {
  CCriticalSectionOwner hold(&lock_);
  tick_ = os::TickCount();
}
