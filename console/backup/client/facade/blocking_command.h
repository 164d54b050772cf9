#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "console/backup/client/quarlen_command.h"
#include "foundation/delegates/callback_base_delegate.h"
#include "foundation/delegates/quarlen_response.h"
#include "foundation/memory/shared_ptr.h"

// The blocking pattern that every backup facade method follows: build one command, send it
// through the transport binding, wait for its completion event for the command time-out.
// Worker threads; each call has its own command.
namespace backup_blocking {

// Where the command goes: the transport's connection handle, the console's session id with the
// server (value2) and the addressee's id.
struct Addressing {
  uint32_t connection = 0;
  uint32_t value2 = 0;
  uint32_t target = 0;
};

// kConnectionLost: the connection went before the answer came (the server ended it).
enum class Outcome { kNotSent, kTimedOut, kAnswered, kConnectionLost };

// How a time-out is logged: the common line with code and context, the code's name alone
// ("Timeout for command = %s"), a text of the method's own, or nothing.
struct TimeoutLine {
  enum class Form { kCommon, kNameOnly, kText, kSilent } form = Form::kCommon;
  const char* text = nullptr;
};

// A command with the caller's response, or (for a null `shared`) a private one, addressed to
// `receiver` with the lent payload.
template <class T>
SharedPtr<QuarlenCommand> Build(const SharedPtr<QuarlenResponse>* shared, uint32_t code,
                                const SharedPtr<T>& receiver, const Addressing& addressing,
                                std::span<const uint8_t> payload = {}) {
  SharedPtr<QuarlenCommand> command(shared != nullptr ? new QuarlenCommand(*shared)
                                                      : new QuarlenCommand());
  command->SetCode(code);
  command->SetReceiver(new CallbackBaseDelegate<T>(receiver));
  command->SetConnection(addressing.connection);
  command->SetValue2(addressing.value2);
  command->SetTarget(addressing.target);
  command->SetBuffer(payload.empty() ? nullptr : payload.data(),
                     static_cast<uint32_t>(payload.size()));
  return command;
}

// The console's command time-out in milliseconds, read now.
uint32_t CommandTimeout();

// Sends the command and waits for its completion for the command time-out, or until its
// connection is lost. A time-out is logged as `line` says; the command stays pending (a late
// answer still reaches its receiver).
Outcome SendAndWait(const SharedPtr<QuarlenCommand>& command, TimeoutLine line = {});

// Leaves `status` in the response and returns `result`.
EQuarlenResponse Finish(const SharedPtr<QuarlenResponse>& response, int32_t status,
                        EQuarlenResponse result);
// The status after an outcome that ends the method: 3 not sent, 2 timed out; a lost connection
// is status 3 without a message, as a send that found the connection gone.
EQuarlenResponse FailWith(const SharedPtr<QuarlenResponse>& response, Outcome outcome);
// Status 0, and 0 when the response reports result 0, else 1.
EQuarlenResponse AnsweredBySucceeded(const SharedPtr<QuarlenResponse>& response);
// A request refused unsent: status 3, result 1 and `message`.
EQuarlenResponse Refuse(const SharedPtr<QuarlenResponse>& response, const std::string& message);

}  // namespace backup_blocking
