/*
 * Asks the installation settings at each call and compares the text exactly, so a value of "Yes"
 * counts as off.
 */
#include "console/backup/client/transport/backup_product_switch.h"

#include <optional>
#include <string>

#include "foundation/security/installation_settings.h"

bool IsBackupProductEnabled() {
  const std::optional<std::string> value = GetInstallationSettings().Get("BackupProduct");
  if (!value) return false;
  return *value == "1" || *value == "yes" || *value == "on" || *value == "true";
}
