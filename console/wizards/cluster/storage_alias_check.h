#pragma once

#include <string>

#include "foundation/memory/shared_ptr.h"

class Cluster;
class Connection;

// Whether a clustered storage's name is taken anywhere in a cluster. Any thread that may send
// control commands (the alias generator's worker, the name page); it reads the console's
// cached lists of the nodes and reports a server it could not ask through `failed`.

// True when `alias`, taken as the storage's name (StorageNameOf), is in use on a node: one of
// its files (.img, .spsp, _storage.lvdsk, .lvdsk) in the node's storage pool folder, or a
// target or device of that name (case ignored) in the console's lists. A server that cannot
// be asked sets `failed` and ends the test with false.
bool IsStorageAliasUsed(const SharedPtr<Cluster>& cluster, const std::string& alias, bool* failed);

// Whether the server has the file `path`; a server that cannot be asked is reported as the
// console's lost connection, sets `failed` and gives false.
bool CheckFileExists(const Connection& server, const std::string& path, bool* failed);
