#pragma once

#include <string>

#include "foundation/memory/shared_ptr.h"

class Cluster;
class Connection;
struct HostLoginData;

// What the address and authentication pages ask of a server before it joins a cluster. UI
// thread; each call waits for the server.

// Whether the server reaches every network of the cluster, asked over the console's own
// connection to it; the networks it misses go to `missing`, separated by ";" (every one when
// the interface request fails).
bool CheckServerNetworks(const SharedPtr<Connection>& connection, const SharedPtr<Cluster>& cluster,
                         std::string& missing);

// The login test on a channel of its own: 0 taken, 1 the server was not reached, 2 refused.
int TestLogin(const SharedPtr<Connection>& connection, const HostLoginData& login);

// The console's default login (the connection options' name and password), as a test record.
HostLoginData DefaultLogin();

// The message for a server that misses networks of the cluster.
std::string MissingNetworksText(const std::string& missing, const Cluster& cluster);

// Connects the saved connection of the server with its saved login; true once connected.
bool ConnectSaved(const SharedPtr<Connection>& connection);
