#pragma once

#include <string>

// One access-control rule of a server as its "getACL" reply lists it: the server's identifier
// of the rule ("aclId") and its name. A plain value.
class ACLRule {
 public:
  ACLRule(std::string id, std::string name) : id_(std::move(id)), name_(std::move(name)) {}
  const std::string& GetId() const { return id_; }
  const std::string& GetName() const { return name_; }

 private:
  std::string id_;
  std::string name_;
};
