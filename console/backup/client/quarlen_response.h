#pragma once

#include <cstdint>
#include <string>

#include "foundation/delegates/quarlen_response.h"
#include "foundation/sync/critical_section.h"

// The outcome of one backup command, shared between the caller of a facade method, the command
// and its receiver. The receiver writes it on the transport's thread, possibly after the caller
// stopped waiting; every field is read and written under the response's own lock, and Read
// gives the three of them as one consistent snapshot.
class QuarlenResponse {
 public:
  // Delivery status.
  static constexpr int32_t kStatusAnswered = 0;      // sent, and the wait ended by an answer
  static constexpr int32_t kStatusNotSucceeded = 1;  // answered, not successful (connect methods)
  static constexpr int32_t kStatusTimedOut = 2;      // the wait timed out
  static constexpr int32_t kStatusNotSent = 3;       // the command was not sent
  // Result.
  static constexpr int32_t kResultSuccess = 0;
  static constexpr int32_t kResultFailed = 1;          // the server reported a failure
  static constexpr int32_t kResultFailedCode1001 = 3;  // the server reported failure code 1001

  struct Snapshot {
    int32_t status = kStatusNotSent;
    int32_t result = kResultFailed;
    std::string message;
  };

  QuarlenResponse() = default;
  QuarlenResponse(const QuarlenResponse&) = delete;
  QuarlenResponse& operator=(const QuarlenResponse&) = delete;
  virtual ~QuarlenResponse() = default;

  // The failure text for the user; empty unless a receiver reported a failure.
  std::string GetMessage() const;
  void SetMessage(const std::string& message);
  int32_t GetStatus() const;
  void SetStatus(int32_t status);
  // Status 0.
  bool IsDelivered() const;
  int32_t GetResult() const;
  void SetResult(int32_t result);
  // Result 0.
  bool IsSucceeded() const;
  // Sets the result and the message in one step, as a receiver reports a failure.
  void SetOutcome(int32_t result, const std::string& message);
  // Status, result and message as they stand at one moment.
  Snapshot Read() const;

 private:
  mutable CriticalSection lock_;
  Snapshot state_;  // guarded by lock_
};
