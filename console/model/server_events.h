#pragma once

#include <string>

class HostID;

// What a server's connection keeps of its events, event rules and rule actions until the events
// pages read them: the events' load state, and the texts of the replies that the rules and the
// actions are read from. The events are loaded by the events manager of the server pages; until
// it is part of the console nothing is loaded here and Load answers false. Plain values; no lock.
class ServerEvents {
 public:
  // The events were loaded (load state 1).
  bool IsLoaded() const { return loadState_ == 1; }
  // Loads the events of `host`; false: the console has no events manager to load them with.
  bool Load(const HostID& host) {
    (void)host;
    return false;
  }

 private:
  int loadState_ = 0;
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
