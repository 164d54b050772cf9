/*
 * Passes the backup servers' section to and from the shared BackupServersStorage; on loading,
 * ReadXml receives the element even when it is not valid.
 */
#include "console/model/configuration/options_quarlen.h"

#include "console/backup/model/backup_servers_storage.h"
#include "foundation/xml/element.h"

bool OptionsQuarlen::Load(const xml::XmlElement& element) {
  GetBackupServersStorage().ReadXml(element);
  return true;
}

bool OptionsQuarlen::Save(const xml::XmlElement& parent) const {
  const xml::XmlElement section = AppendSectionElement(parent);
  if (section.IsValid()) GetBackupServersStorage().WriteXml(section);
  return true;
}
