#pragma once

#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

// One access-control rule of a server as its "getACL" reply lists it: the server's identifier
// of the rule ("aclId"), its name, its action, its place in the server's list and its source,
// destination and interface entries. The default rule, which stands for the server's default
// policy, has the position kDefaultPosition. A list the rule does not have is null; an empty
// list is a list without entries. A plain value.
class ACLRule {
 public:
  using Entries = std::vector<std::string>;
  static constexpr int kAllow = 0;
  static constexpr int kDeny = 1;
  static constexpr int kDefaultPosition = -2;

  ACLRule(std::string id, std::string name) : id_(std::move(id)), name_(std::move(name)) {}
  const std::string& GetId() const { return id_; }
  const std::string& GetName() const { return name_; }
  int GetAction() const { return action_; }
  void SetAction(int action) { action_ = action; }
  int GetPosition() const { return position_; }
  void SetPosition(int position) { position_ = position; }
  bool IsDefault() const { return position_ == kDefaultPosition; }
  SharedPtr<Entries> GetSources() const { return sources_; }
  SharedPtr<Entries> GetDestinations() const { return destinations_; }
  SharedPtr<Entries> GetInterfaces() const { return interfaces_; }
  void SetSources(SharedPtr<Entries> entries) { sources_ = std::move(entries); }
  void SetDestinations(SharedPtr<Entries> entries) { destinations_ = std::move(entries); }
  void SetInterfaces(SharedPtr<Entries> entries) { interfaces_ = std::move(entries); }

 private:
  std::string id_;
  std::string name_;
  int action_ = kDeny;
  int position_ = 0;
  SharedPtr<Entries> sources_;
  SharedPtr<Entries> destinations_;
  SharedPtr<Entries> interfaces_;
};
