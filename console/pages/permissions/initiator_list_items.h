#pragma once

#include <map>
#include <vector>

#include "console/pages/permissions/target_list_panel.h"

class Initiator;

// The iSCSI sessions panel of one target: a row for each initiator logged in to it (row ids
// from 3001 by position, an empty entry using up its id), all with the icon the target's name
// and its mirror partners choose. UI thread; its host owns it.
class InitiatorListItems : public TargetListPanel {
 public:
  static constexpr int kFirstRowId = 3001;
  static constexpr int kMinimumWidth = 263;

  // The initiators of the selected rows, in order.
  SharedPtr<std::vector<SharedPtr<Initiator>>> GetSelectedInitiators() const;
  // The initiator of a row id of the last rebuild; empty for none.
  SharedPtr<Initiator> GetRowInitiator(int rowId) const;
  // The row icon of the target's sessions: 277, 278 for a name of the backup product's
  // initiators, 279 when one of its devices names the target as a mirror partner.
  uint32_t RowIcon() const;

 protected:
  int MinimumWidth() const override { return kMinimumWidth; }
  int CaptionIcon() const override { return 155; }
  const char* CaptionKey() const override { return "IDS_CONSOLE_PAGE_TARGET_INITIATORS_LIST"; }
  const char* EmptyListKey() const override { return "IDS_TARGET_PANE_INITIATORS_LIST_NOTEMS_TO_SHOW"; }
  const char* KindWord() const override { return "initiator"; }
  std::string ColumnCaption() const override { return {}; }
  std::size_t EntryCount() const override;
  std::string ExpandedHeader(int width) const override;
  void FillRows() override;

 private:
  std::map<int, SharedPtr<Initiator>> rowInitiators_;
};
