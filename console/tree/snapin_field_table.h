#pragma once

#include <vector>

#include "console/controller/snapin_item_field.h"

// One row of the field table: a field as the registry makes it.
struct SnapinFieldRow {
  const char* key;
  const char* captionKey;
  int type;
  int width;
  int alignment;
};

// The fields of one list and the kinds that share it.
struct SnapinFieldList {
  std::vector<unsigned> kinds;
  std::vector<SnapinFieldRow> fields;
};

// The lists in the order the registry builds them; constant data, any thread.
const std::vector<SnapinFieldList>& SnapinFieldTable();
