// The three requests that work with and without a device: "GetOwnAndPartnersInterfaces",
// "GetOwnAndPartnersControlInterfaces" and "Autoconf". They run on the control request's thread;
// the probe of Autoconf waits at most kProbeBudgetMs in all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_records.h"
#include "platform/storage_service/plugin_api/name_value.h"
#include "platform/storage_service/plugin_api/status.h"

namespace duplane {

class CHADevice;

inline constexpr uint32_t kProbeBudgetMs = 500;

// Writes the interface pairs of the local node (and, with a device, of its partners).
ssc::Status SscPort_ControlRequestGetOwnAndPartnerInterfaces(CHADevice* device, void* answer,
                                                             uint32_t* length);
ssc::Status SscPort_ControlRequestGetOwnAndPartnerControlInterfaces(CHADevice* device,
                                                                    void* answer,
                                                                    uint32_t* length);
// Probes which local interface reaches which of the remote "Interfaces".
ssc::Status SscPort_ControlRequestDuplaneAutoconf(const ssc::NameValuePair* pairs, uint32_t count,
                                                  void* answer, uint32_t* length);

// Records separated by "$", fields by ";": address, net mask, DNS, DHCP, gateway, flag, port,
// speed, MTU, last. Records for 127.0.0.1 are skipped. 0, or 0xC000000D at the first record
// with too few fields (the records before it stay in `out`).
ssc::Status ParseInterfaceList(const std::string& text, std::vector<InterfaceRecord>* out);

// (local index << 16) | remote index for every remote interface that accepts a TCP connection
// within the budget, 0xFFFF as local index when no local interface shares its subnet; sorted.
std::vector<uint32_t> ProbeInterfacePairs(const std::vector<InterfaceRecord>& local,
                                          const std::vector<InterfaceRecord>& remote);

}  // namespace duplane
