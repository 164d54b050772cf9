#pragma once

#include <string>

#include "console/wizards/cluster/node_description.h"

class Connection;
class ICreateClusteredStorageController;

// How the clustered-storage creation fills its node records, for a storage over two or three
// servers (nodes 0, 1, 2 in the order the user chose them). Pure computations over the console's
// cached lists of the servers; any thread.

// The node's target: the alias N (then N_1, N_2, ...) and its IQN over the server's address
// (its host name when it has none), the first whose IQN the server's cached targets lack.
void MakeNodeTargetNames(const Connection& server, const std::string& storageName, NodeDescription& node);

// The server's storage pool folder, which the storage's files go into, in the server's own form
// ("D:\Pool"); empty when the server names none.
std::string StoragePoolFolder(const Connection& server);

// A record with the target names, the files in the server's storage pool folder, the size,
// the run's serial and `deviceName`. False, leaving the record unfinished, when the server
// names no storage pool folder.
bool MakeBasicFields(const Connection& server, const ICreateClusteredStorageController& controller,
                     const std::string& serial, const std::string& deviceName, NodeDescription& node);

// The partner lists of a two-node storage: each node's partner is the other, with the other's
// default channels from its interface map; each node's access rule names the other's target.
void FillTwoNodePartners(const ICreateClusteredStorageController& controller, NodeDescription& node0,
                         const InterfaceMap& interfaces0, NodeDescription& node1, const InterfaceMap& interfaces1);

// The third node's own lists: its partners are nodes 0 and 1, with the channels of their maps.
void FillThirdNodePartners(const ICreateClusteredStorageController& controller, NodeDescription& node2,
                           const NodeDescription& node0, const NodeDescription& node1);

// Node 0's lists for adding node 2 as its partner (both partner indexes carry node 2).
void FillNodeZeroForThird(const ICreateClusteredStorageController& controller, NodeDescription& node0,
                          const NodeDescription& node2, const InterfaceMap& interfaces2);

// Every node's access-rule partners: the other two nodes' IQNs in node order, joined by "|".
void FillAccessRulePartners(NodeDescription& node0, NodeDescription& node1, NodeDescription& node2);
