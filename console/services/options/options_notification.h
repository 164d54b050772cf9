#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "console/services/options/base_configuration_options.h"

// The notification section (element "notification"): per server, which events show pop-ups and
// the last server event the console has seen. The event pop-up options dialog edits the pop-up
// settings; the server events monitor reads them and moves the event mark on. Tables are keyed
// by the server's key text exactly. Safe from any thread: the refresh thread's events manager
// and the pop-up options dialog on the user-interface thread use it at once.
class OptionsNotification : public BaseConfigurationOptions {
 public:
  // Flags: pop-ups for the server at all, and for events of each level.
  struct PopupSettings {
    int32_t show = 1;
    int32_t allevent = 0;
    int32_t info = 0;
    int32_t warning = 1;
    int32_t error = 1;
  };
  // The last server event seen and the text the events monitor keeps with it.
  struct EventMark {
    int32_t lastId = 0;
    std::string lastConnectData;
  };

  OptionsNotification() = default;

  std::string GetSectionName() const override { return "notification"; }
  // Reads each "host" with its "popup" and first "event".
  bool Load(const xml::XmlElement& element) override;
  // One "host" per server with pop-up settings, holding its "popup" and the event marks of the
  // same key ignoring case; event marks of servers without pop-up settings are not written.
  bool Save(const xml::XmlElement& parent) const override;
  // Resets both default records; the tables stay.
  void SetDefaults() override;

  // Replaces the settings stored under `serverKey`.
  virtual void SetPopupSettings(const std::string& serverKey, int32_t show, int32_t allevent,
                                int32_t info, int32_t warning, int32_t error);
  // Replaces the event mark stored under `serverKey`.
  virtual void SetEventMark(const std::string& serverKey, int32_t lastId,
                            const std::string& lastConnectData);

  // The stored record, or the default record when the key has none.
  PopupSettings GetPopupSettings(const std::string& serverKey) const;
  EventMark GetEventMark(const std::string& serverKey) const;

 private:
  mutable std::mutex lock_;
  PopupSettings defaultPopup_;                   // guarded by lock_
  EventMark defaultMark_;                        // guarded by lock_
  std::map<std::string, PopupSettings> popups_;  // guarded by lock_
  std::map<std::string, EventMark> marks_;       // guarded by lock_
};
