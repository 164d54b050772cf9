#pragma once

// What the tree items do with the target a wizard made or filled: the console keeps every
// target of a server in one of the server's target groups. UI thread.

#include <string>

#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"

class Connection;
class Group;

// Enters `target` into `group` of the server's target groups; into the general group when
// `group` is empty.
void EnterTargetIntoGroup(const HostID& server, SharedPtr<Group> group, const std::string& target);

// The empty-target wizard for the server; a target it made enters `group` (the general group when
// empty) and is selected after the server's refresh.
void AddEmptyTargetIntoGroup(const HostID& server, const SharedPtr<Group>& group);

// After an add-device wizard's `result` (ConsoleFrontController::AddDevice): a new device on
// target `name` (0) enters the target into the general group, refreshes the server and selects
// the target; a device on no target (1) refreshes the server; nothing after -1.
void ShowNewDevice(const HostID& server, int result, const std::string& name);

// After an add-device wizard made a device on target `name` of the server: the target joins the
// target group that already lists it (the general group when none does), the server's rows and,
// for a cluster's node, the cluster's rows are rebuilt from the lists the wizard read, and the
// target's row is selected.
void FileAndSelectNewDeviceTarget(const SharedPtr<Connection>& connection, const std::string& name);
