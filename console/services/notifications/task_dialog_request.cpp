/*
 * Turns kind names into kind numbers and kind numbers into main icon resources, each falling back
 * to a fixed value on unknown input instead of failing.
 */
#include "console/services/notifications/task_dialog_request.h"

#include "foundation/values/text_compare.h"

int NotificationKindFromName(std::string_view name) {
  if (EqualsIgnoringCase(name, "error")) return notification_kind::kError;
  if (EqualsIgnoringCase(name, "warning")) return notification_kind::kWarning;
  if (EqualsIgnoringCase(name, "information")) return notification_kind::kInformation;
  if (EqualsIgnoringCase(name, "question")) return notification_kind::kQuestion;
  return notification_kind::kWarning;
}

unsigned MainIconResource(int kind) {
  switch (kind) {
    case notification_kind::kError:
    case notification_kind::kErrorAlternate:
      return 424;
    case notification_kind::kWarning:
      return 425;
    case notification_kind::kInformation:
      return 33629;
    case notification_kind::kQuestion:
      return 220;
    default:
      // Covers unassigned numbers such as 4 and negative ones, so a caller must treat 0 as no
      // icon.
      return 0;
  }
}
