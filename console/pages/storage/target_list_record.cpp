#include "console/pages/storage/target_list_record.h"

void TargetListRecord::BuildMarkup(bool linksShown) {
  linksShown_ = linksShown;
  if (GetItemCount() == 0) AddItem();
  GetItem(0)->markup = RowMarkup(linksShown);
}
