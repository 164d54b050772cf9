#include "console/services/options/options_notification.h"

#include "console/services/options/option_attributes.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

bool OptionsNotification::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return true;
  EventMark defaultMark;
  {
    std::lock_guard<std::mutex> hold(lock_);
    defaultMark = defaultMark_;
  }
  const xml::XmlNodeList hosts = element.GetChildren("host");
  for (int i = 0; i < hosts.GetCount(); ++i) {
    const xml::XmlElement host = hosts.GetItem(i);
    const std::string key = host.GetAttribute("name", "");
    const xml::XmlElement popup = host.GetChild("popup");
    if (popup.IsValid()) {
      SetPopupSettings(key, GetIntAttribute(popup, "show", 1), GetIntAttribute(popup, "allevent", 0),
                       GetIntAttribute(popup, "info", 0), GetIntAttribute(popup, "warning", 1),
                       GetIntAttribute(popup, "error", 1));
    }
    const xml::XmlElement event = host.GetChild("event");
    if (event.IsValid()) {
      SetEventMark(key, GetIntAttribute(event, "lastId", defaultMark.lastId),
                   event.GetAttribute("lastConnectData", defaultMark.lastConnectData));
    }
  }
  return true;
}

bool OptionsNotification::Save(const xml::XmlElement& parent) const {
  xml::XmlElement section = AppendSectionElement(parent);
  if (!section.IsValid()) return true;
  std::lock_guard<std::mutex> hold(lock_);
  for (const auto& [key, popup] : popups_) {
    xml::XmlElement host = section.AppendChild("host");
    if (!SetTextAttribute(host, "name", key)) continue;
    const xml::XmlElement popupElement = host.AppendChild("popup");
    SetUnsignedAttribute(popupElement, "show", popup.show);
    SetUnsignedAttribute(popupElement, "allevent", popup.allevent);
    SetUnsignedAttribute(popupElement, "info", popup.info);
    SetUnsignedAttribute(popupElement, "warning", popup.warning);
    SetUnsignedAttribute(popupElement, "error", popup.error);
    for (const auto& [markKey, mark] : marks_) {
      if (!EqualsIgnoringCase(markKey, key)) continue;
      const xml::XmlElement event = host.AppendChild("event");
      SetUnsignedAttribute(event, "lastId", mark.lastId);
      SetTextAttribute(event, "lastConnectData", mark.lastConnectData);
    }
  }
  return true;
}

void OptionsNotification::SetDefaults() {
  std::lock_guard<std::mutex> hold(lock_);
  defaultPopup_ = PopupSettings();
  defaultMark_ = EventMark();
}

void OptionsNotification::SetPopupSettings(const std::string& serverKey, int32_t show,
                                           int32_t allevent, int32_t info, int32_t warning,
                                           int32_t error) {
  std::lock_guard<std::mutex> hold(lock_);
  popups_[serverKey] = PopupSettings{show, allevent, info, warning, error};
}

void OptionsNotification::SetEventMark(const std::string& serverKey, int32_t lastId,
                                       const std::string& lastConnectData) {
  std::lock_guard<std::mutex> hold(lock_);
  marks_[serverKey] = EventMark{lastId, lastConnectData};
}

OptionsNotification::PopupSettings OptionsNotification::GetPopupSettings(
    const std::string& serverKey) const {
  std::lock_guard<std::mutex> hold(lock_);
  const auto found = popups_.find(serverKey);
  return found == popups_.end() ? defaultPopup_ : found->second;
}

OptionsNotification::EventMark OptionsNotification::GetEventMark(
    const std::string& serverKey) const {
  std::lock_guard<std::mutex> hold(lock_);
  const auto found = marks_.find(serverKey);
  return found == marks_.end() ? defaultMark_ : found->second;
}
