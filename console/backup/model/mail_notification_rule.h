#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/backup/client/wire_bytes.h"

// _PARAM_OSQ_MAIL_NOTIFICATION_RULE (1581 bytes): the backup server's e-mail notification
// settings. Texts are narrow (UTF-8).
struct _PARAM_OSQ_MAIL_NOTIFICATION_RULE : backup_wire::Record<1581> {
  static constexpr std::size_t kSmtpHostOffset = 4;
  static constexpr std::size_t kMailFromOffset = 264;
  static constexpr std::size_t kRecipientOffset = 524;
  static constexpr std::size_t kAddressSpan = 260;
  static constexpr std::size_t kSmtpPortOffset = 784;
  static constexpr std::size_t kSentKindOffset = 1317;
  static constexpr uint32_t kSentKind = 2;
};

// The e-mail notification rule as the backup server sends it, or as the console sends it. A
// plain value; any thread.
class MailNotificationRule : public _PARAM_OSQ_MAIL_NOTIFICATION_RULE {
 public:
  explicit MailNotificationRule(const _PARAM_OSQ_MAIL_NOTIFICATION_RULE& record)
      : _PARAM_OSQ_MAIL_NOTIFICATION_RULE(record) {}
  virtual ~MailNotificationRule() = default;

  // The record the console sends: the four values, 2 at 1317 and every other byte zero; none
  // when a text does not fit its field whole.
  static std::optional<MailNotificationRule> Make(std::string_view smtpHost,
                                                  std::string_view mailFrom,
                                                  std::string_view recipient, uint32_t smtpPort);

  std::string GetSmtpHost() const { return Text(kSmtpHostOffset, kAddressSpan); }
  std::string GetMailFrom() const { return Text(kMailFromOffset, kAddressSpan); }
  std::string GetRecipient() const { return Text(kRecipientOffset, kAddressSpan); }
  uint32_t GetSmtpPort() const { return U32(kSmtpPortOffset); }
};
