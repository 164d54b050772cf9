#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "console/dialogs/replication/partner_interface_links.h"
#include "console/wizards/controls/partners/partner_page_control.h"
#include "foundation/values/ziz_text.h"

class MarkupStatic;
namespace ui::markup {
class Element;
}

// The control of "partnerInterface": the synchronisation and heartbeat channels of the wizard's
// mirrored device toward each of its partners, as markup: one block per partner with its
// channels (address, port, type), a row selected by a click showing its "Remove" link, and an
// "Add Interface" link. Each link sends its change to the wizard's server at once (a refusal
// shows the server's description) and the control reads the device again. It has no value.
// Server texts are escaped in the markup; its element names are generated. Clones start with
// no channels and no selection. User-interface thread; the server requests block it.
class WizardControlPartnerInterface : public PartnerPageControl {
 public:
  static constexpr uint16_t kMarkupBaseId = 4090;
  static constexpr int kLastMarkupId = 4099;
  WizardControlPartnerInterface() = default;
  ~WizardControlPartnerInterface() override;
  WizardControlPartnerInterface& operator=(const WizardControlPartnerInterface&) = delete;

  static const char* GetElementName() { return "partnerInterface"; }

  bool Load(const xml::XmlElement& element) override;
  bool Save(const xml::XmlElement& element) const override;
  WizardPageControl* Clone() const override { return new WizardControlPartnerInterface(*this); }
  // Events 7 and 11 rebuild the markup first.
  bool HandleEvent(int code) override;
  // The markup window at the description's own position (the layout cursor's is not taken).
  bool PlaceOnPage(ControlRenderContext* context) override;
  // Rebuilds the markup, then tells of the change.
  void SetValue(const std::string& text) override;
  bool IsValueChanged() const override { return false; }
  // The control's value is never taken.
  bool Validate(std::string& errorText) override;
  // Rebuilds the markup from the server.
  void LoadFromContext() override { Rebuild(); }
  ZIZType* GetValueObject() override { return &value_; }
  void StoreWindowValue() override {}
  void ShowValue() override {}

  // Reads the device again and rebuilds the markup; everything stays as it was when the server
  // gives no device of a known type.
  void Rebuild();
  MarkupStatic* GetMarkup() const;
  const PartnerChannelTable& GetChannels() const { return channels_; }
  const std::string& GetSelectedRow() const { return selected_; }
  int GetMarkupWidth() const { return markupWidth_; }
  // The markup of the partners, as Rebuild gives it to the window.
  std::string BuildMarkup(const std::vector<PartnerNodeChannels>& partners);

 protected:
  WizardControlPartnerInterface(const WizardControlPartnerInterface& other)
      : PartnerPageControl(other), markupWidth_(other.markupWidth_) {}

 private:
  void OnRowClick(const std::string& address);
  ui::markup::Element* RowOf(const std::string& address) const;
  static void ShowRemoveLink(ui::markup::Element& row, bool shown);
  // Highlights the row and shows its "Remove" link, or takes both away.
  void ShowSelected(const std::string& address, bool selected);

  ZIZText value_;
  PartnerChannelTable channels_;
  // The generated element name of each channel row's address in the current markup.
  std::map<std::string, std::string> rowNames_;
  std::string selected_;
  int markupWidth_ = 0;
};
