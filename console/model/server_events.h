#pragma once

#include <cstdint>
#include <string>
#include <utility>

class HostID;
class LVCommandBuilder;

// What a server's connection keeps of its events, event rules and rule actions until the events
// pages read them: the events' load state and reply, and the texts of the replies that the rules
// and the actions are read from. Plain values; no lock.
class ServerEvents {
 public:
  // The events were loaded (load state 1).
  bool IsLoaded() const { return loadState_ == 1; }
  // Asks `host` for its events on the main connection; true, and loaded, when it answered OK.
  // A refused or failed exchange keeps what was loaded before.
  bool Load(const HostID& host);
  // The body of the last reply loaded; empty before.
  const std::string& GetEventsReply() const { return eventsReply_; }

 private:
  int loadState_ = 0;
  std::string eventsReply_;
};

class ServerEventRuleActionsStorage {
 public:
  // Keeps the XML body of a "getListNotificationTypes" reply.
  void LoadNotificationTypes(const std::string& replyBody) { notificationTypes_ = replyBody; }
  const std::string& GetNotificationTypesReply() const { return notificationTypes_; }

 private:
  std::string notificationTypes_;
};

class ServerEventRules {
 public:
  // Keeps the text of a "getEventActionsList" reply, read with the server's rule actions.
  void SetActionsReply(const std::string& replyText, ServerEventRuleActionsStorage& actions) {
    (void)actions;
    actionsReply_ = replyText;
  }
  const std::string& GetActionsReply() const { return actionsReply_; }

 private:
  std::string actionsReply_;
};

// What an event rule filters: the events' severity, the plug-ins they come from and the rule's
// identifier on the server (empty for a rule not yet added). A value.
class ServerEventRuleFilter {
 public:
  ServerEventRuleFilter(std::uint8_t severity, std::uint32_t plugins, std::string id)
      : severity_(severity), plugins_(plugins), id_(std::move(id)) {}
  std::uint8_t GetSeverity() const { return severity_; }
  std::uint32_t GetPlugins() const { return plugins_; }
  const std::string& GetId() const { return id_; }

 private:
  std::uint8_t severity_;
  std::uint32_t plugins_;
  std::string id_;
};

// The notification plug-in that carries out a rule's action; it writes its own settings into
// the rule's command.
class ServerEventRulePlugin {
 public:
  virtual ~ServerEventRulePlugin() = default;
  virtual void WriteSettings(LVCommandBuilder& command) const = 0;
};

// What a rule does: its type ("textfile", "eventlog", ...) and the plug-in with its settings.
// The plug-in is borrowed and must outlive the action.
class ServerEventRuleAction {
 public:
  ServerEventRuleAction(std::string type, const ServerEventRulePlugin& plugin)
      : type_(std::move(type)), plugin_(&plugin) {}
  const std::string& GetType() const { return type_; }
  const ServerEventRulePlugin& GetPlugin() const { return *plugin_; }

 private:
  std::string type_;
  const ServerEventRulePlugin* plugin_;
};
