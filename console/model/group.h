#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

// A group of the navigation tree: a server group (its members are kept by the groups manager)
// or a target group of one server (its members are target names, kept here). A general group
// collects the members placed in no other group and has an empty name. Each group takes a new
// id from one process-wide counter (from 33621 in every run), so ids name groups within one run
// only. The groups manager writes and reads groups itself: the ISerializable operations do
// nothing. No lock; used on the user-interface thread.
class Group : public ISerializable {
 public:
  using TargetNames = std::vector<std::string>;
  static constexpr unsigned kFirstId = 33621;

  Group(std::string name, std::string description);
  ~Group() override = default;
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;

  std::string GetName() const { return name_; }
  const std::string& GetDescription() const { return description_; }
  const std::string& GetID() const { return id_; }
  bool IsGeneral() const { return general_; }
  void SetGeneral(bool general) { general_ = general; }
  void SetNameAndDescription(std::string name, std::string description);
  // The name equals `text` exactly, case included.
  bool HasName(const std::string& text) const { return name_ == text; }
  // The ids are equal.
  bool IsEqual(const Group& other) const { return id_ == other.id_; }
  // The target names in the order they were added; changed only through the two below.
  SharedPtr<TargetNames> GetTargets() const { return targets_; }
  int GetTargetCount() const { return static_cast<int>(targets_->size()); }
  // Appends the name, also when the list holds it already.
  void AddTarget(const std::string& name);
  // Takes out the first name equal to `name` ignoring case; false when none is.
  bool RemoveTarget(const std::string& name);
  // Whether a name equal to `name` ignoring case is listed, in constant time.
  bool ListsTarget(const std::string& name) const;

  bool Save(const xml::XmlElement&) const override { return true; }
  bool Load(const xml::XmlElement&) override { return true; }

 private:
  std::string name_;
  std::string description_;
  std::string id_;
  SharedPtr<TargetNames> targets_;
  // How often each name, its letters lowered, is listed.
  std::unordered_map<std::string, int> listed_;
  bool general_ = false;
};
