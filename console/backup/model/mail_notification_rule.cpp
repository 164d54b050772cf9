#include "console/backup/model/mail_notification_rule.h"

std::optional<MailNotificationRule> MailNotificationRule::Make(std::string_view smtpHost,
                                                               std::string_view mailFrom,
                                                               std::string_view recipient,
                                                               uint32_t smtpPort) {
  _PARAM_OSQ_MAIL_NOTIFICATION_RULE record;
  if (!backup_wire::WriteText(record.bytes, kSmtpHostOffset, kAddressSpan, smtpHost) ||
      !backup_wire::WriteText(record.bytes, kMailFromOffset, kAddressSpan, mailFrom) ||
      !backup_wire::WriteText(record.bytes, kRecipientOffset, kAddressSpan, recipient)) {
    return std::nullopt;
  }
  backup_wire::WriteU32(record.bytes, kSmtpPortOffset, smtpPort);
  backup_wire::WriteU32(record.bytes, kSentKindOffset, kSentKind);
  return MailNotificationRule(record);
}
