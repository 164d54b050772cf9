/*
 * Moves values between dialog controls and XML attributes, one function per kind of control. Each
 * looks up its control by id, returns if there is none, and then follows the exchange's saving
 * flag. A dialog can therefore run the same list of calls for loading and for saving.
 */
#include "console/dialogs/network_boot/attribute_binders.h"

#include <string>

#include "console/dialogs/network_boot/address_text.h"
#include "console/model/network_interface.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/ip_address.h"
#include "platform/ui/dialog/dialog.h"

void DDX_AddressPortAttributes(AttributeExchange& exchange, int id, const char* addressAttribute,
                               const char* portAttribute, xml::XmlElement& element) {
  auto* combo = exchange.dialog.GetControl<ui::ComboBox>(id);
  if (combo == nullptr) return;
  if (!exchange.saving) {
    // With either attribute missing the combo box keeps what it already shows, instead of
    // displaying a made-up address or port.
    if (!element.HasAttribute(addressAttribute) || !element.HasAttribute(portAttribute)) return;
    // The mask keeps the port within 0 to 65535: a stored 68796 loads as 3260.
    const std::string port = std::to_string(element.GetAttributeUInt(portAttribute, 0) & 0xFFFFu);
    const LumivaneNetworkInterface networkInterface(AddressText(element.GetAttributeUInt(addressAttribute, 0)), port);
    const std::string text = networkInterface.GetText();
    // As a combo box with text exchanges: the matching item is selected, else the text is set.
    const int item = combo->FindStringExact(-1, text);
    if (item >= 0) {
      combo->SetCurSel(item);
    } else {
      combo->SetText(text);
    }
    return;
  }
  // The text is taken apart by the same class that composed it when loading, so typed and selected
  // entries are handled alike.
  const LumivaneNetworkInterface networkInterface(combo->GetText());
  // An address part that is not four dotted numbers is stored as 0, so the attribute is written in
  // either case.
  const std::uint32_t address = ParseAddressText(networkInterface.GetAddress().GetValueText()).value_or(0);
  element.SetAttribute(addressAttribute, std::to_string(address));
  element.SetAttribute(portAttribute, std::to_string(networkInterface.GetPort().GetPort()));
}

void DDX_ComboIndexAttribute(AttributeExchange& exchange, int id, const char* attribute, xml::XmlElement& element) {
  auto* combo = exchange.dialog.GetControl<ui::ComboBox>(id);
  if (combo == nullptr) return;
  if (exchange.saving) {
    element.SetAttribute(attribute, std::to_string(combo->GetCurSel()));
  } else {
    // A missing attribute selects the first item, index 0.
    combo->SetCurSel(element.GetAttributeInt(attribute, 0));
  }
}

void DDX_ComboItemDataAttribute(AttributeExchange& exchange, int id, const char* attribute,
                                xml::XmlElement& element) {
  auto* combo = exchange.dialog.GetControl<ui::ComboBox>(id);
  if (combo == nullptr) return;
  if (exchange.saving) {
    const int selected = combo->GetCurSel();
    // Without a selection there is no item whose number could be read, so the stored value
    // survives the save.
    if (selected >= 0) {
      element.SetAttribute(attribute, std::to_string(static_cast<std::uint32_t>(combo->GetItemData(selected))));
    }
    return;
  }
  const std::uint32_t value = element.GetAttributeUInt(attribute, 0);
  for (int item = 0; item < combo->GetCount(); ++item) {
    // Both directions narrow the item's number to 32 unsigned bits, so an item carrying -1 is
    // saved as 4294967295 and found again by that value.
    if (static_cast<std::uint32_t>(combo->GetItemData(item)) == value) {
      combo->SetCurSel(item);
      return;
    }
  }
}

void DDX_TextAttribute(AttributeExchange& exchange, int id, const char* attribute, xml::XmlElement& element) {
  // Looked up as a plain window, not as an edit box, since only its text is needed.
  ui::Window* control = exchange.dialog.GetDlgItem(id);
  if (control == nullptr) return;
  if (exchange.saving) {
    element.SetAttribute(attribute, control->GetText());
  } else {
    control->SetText(element.GetAttribute(attribute, ""));
  }
}

void DDX_MacAddressAttribute(AttributeExchange& exchange, int id, const char* attribute, xml::XmlElement& element) {
  ui::Window* control = exchange.dialog.GetDlgItem(id);
  if (control == nullptr) return;
  // The test applies to saving only; loading goes straight on to the text exchange. One digit is
  // enough to pass, so a partly filled field is written as it stands.
  if (exchange.saving && control->GetText().find_first_of("0123456789abcdefABCDEF") == std::string::npos) return;
  DDX_TextAttribute(exchange, id, attribute, element);
}

void DDX_IPAddressAttribute(AttributeExchange& exchange, int id, const char* attribute, xml::XmlElement& element) {
  auto* address = exchange.dialog.GetControl<ui::IpAddress>(id);
  if (address == nullptr) return;
  if (exchange.saving) {
    // Starts at 0 so that a defined number is written even if the control supplies no address.
    std::uint32_t value = 0;
    address->GetAddress(value);
    element.SetAttribute(attribute, std::to_string(value));
  } else {
    address->SetAddress(element.GetAttributeUInt(attribute, 0));
  }
}
