#pragma once

#include <string>

#include "platform/ui/report/report_record.h"

class Connection;

// One row of the server list: number, address, port, host name, platform, product, version and
// product information (the build text of its identification) of one server, read once from its
// connection when the row is made; an empty address shows as an empty cell. The record's data is the index of its server item in the list (HostsListCtrl). UI thread.
class HostsListRecord : public ui::ReportRecord {
 public:
  // `number` is shown as the row's "N" and kept when the rows are sorted.
  HostsListRecord(const Connection& connection, int number, std::size_t itemIndex);
};
