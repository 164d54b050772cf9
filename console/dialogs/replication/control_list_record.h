#pragma once

#include <string>

#include "platform/ui/report/report_record.h"

// One row of the replication manager's partner list: a partner node (its target name,
// synchronisation status, mode and connection texts, and the dialog's number for it: non-zero
// for a partner that is down), or the placeholder row that invites the user to add a partner,
// which is never selected. The row shows its texts as markup in its one column. UI thread; the
// list owns its rows.
class ControlListRecord : public ui::ReportRecord {
 public:
  static constexpr unsigned kOnlineIcon = 33949;
  static constexpr unsigned kOfflineIcon = 31887;
  // The Tag of the placeholder's link: the dialog's link handler answers it with the add command.
  static constexpr char kAddPartnerTag[] = "1";

  // The placeholder row.
  ControlListRecord();
  // A partner's row: the target name, the synchronisation status text (empty for none), the
  // mode text, the connection status text and the dialog's number.
  ControlListRecord(const std::string& targetName, const std::string& syncStatus, const std::string& mode,
                    const std::string& connection, int value);

  bool IsPlaceholder() const { return isPlaceholder_; }
  // The text of `column` (0 to 3, in the order given), empty for another.
  const std::string& GetText(int column) const;
  int GetValue() const { return value_; }

  // Builds the row's markup from its texts (each escaped) in the console's markup font and
  // sets it on the row's first item.
  void UpdateMarkup();

 private:
  bool isPlaceholder_ = false;
  std::string texts_[4];
  int value_ = 0;
};
