#pragma once

#include <cstdint>

// What the delegates need of the backup product's messages: the result type of the backup
// facade's command functions, the reply's delivery status (0: the command was sent and answered
// before its time-out) and the command a notification carries. The backup client owns the rest
// of them.
enum EQuarlenResponse : int32_t {
  kQuarlenResponseOk = 0,
};

class QuarlenResponse {
 public:
  virtual ~QuarlenResponse() = default;
  int32_t GetDeliveryStatus() const { return deliveryStatus_; }
  void SetDeliveryStatus(int32_t status) { deliveryStatus_ = status; }
  // True when the command was sent and answered in time, whatever the answer's result code.
  bool IsDelivered() const { return deliveryStatus_ == 0; }

 private:
  int32_t deliveryStatus_ = 0;
};

// One backup-server request or notification.
class QuarlenCommand {
 public:
  virtual ~QuarlenCommand() = default;
};
