#pragma once

#include <string>

#include "platform/ui/report/report_record.h"
#include "platform/ui/window/color.h"

// The texts around a row's values in its markup, in the wizard's language.
struct HostRowCaptions {
  std::string address;
  std::string port;
  std::string authentication;
};

// One row of the partner hosts list: the local host (the wizard's server), a host that already
// belongs to the device, or a host the user added. Its three items are the row number, the port
// and the authentication text; the list shows item 1, drawn as the row's markup. A row that is
// not editable is drawn grey. Owned by the list's report; user-interface thread.
class ControlHostsListRecord : public ui::ReportRecord {
 public:
  static constexpr int kRowNumberItem = 0;
  static constexpr int kShownItem = 1;
  static constexpr int kAuthenticationItem = 2;
  static constexpr ui::Color kFixedRowText{0x80, 0x80, 0x80};

  ControlHostsListRecord(std::string title, std::string address, std::string port,
                         std::string authentication, std::string rowNumber, bool preset,
                         bool editable);

  // Makes the shown item's markup: the host icon, the title in bold, then the address and port
  // line and the authentication line where they are set, laid out for a list `listWidth` wide.
  // Every text goes in escaped.
  void BuildMarkup(int listWidth, const HostRowCaptions& captions);

  const std::string& GetTitle() const { return title_; }
  const std::string& GetAddress() const { return address_; }
  const std::string& GetPort() const { return port_; }
  const std::string& GetAuthenticationText() const { return authentication_; }
  const std::string& GetRowNumber() const { return rowNumber_; }
  bool IsPreset() const { return preset_; }
  bool IsEditable() const { return editable_; }

 private:
  std::string title_;
  std::string address_;
  std::string port_;
  std::string authentication_;
  std::string rowNumber_;
  bool preset_;
  bool editable_;
};
