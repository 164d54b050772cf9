// The enumerations of the device header: the names its elements store and their codes.
#pragma once

#include "mirror_plugin/header/value_encoding.h"

namespace duplane {

inline constexpr EnumName kStorageTypes[] = {
    {"RAM", 0},  {"disk", 1},      {"remote", 2},   {"device", 3},     {"dir", 4},
    {"file", 5}, {"vtl_trans", 6}, {"vtl_stor", 7}, {"vtl_impexp", 8}, {"vtl_drive", 9}};
inline constexpr int32_t kStorageTypeRemote = 2;
inline constexpr int32_t kStorageTypeDevice = 3;
inline constexpr int32_t kStorageTypeDirectory = 4;
inline constexpr int32_t kStorageTypeFile = 5;
// Whether a storage of this type addresses a LUN: remote storages, devices and VTL drives.
inline constexpr bool StorageTypeHasLun(int32_t type) {
  return type == kStorageTypeRemote || type == kStorageTypeDevice || type == 9;
}

inline constexpr EnumName kAuthenticationTypes[] = {
    {"none", 0}, {"CHAP", 1}, {"MCHAP", 2}, {"basic", 3}};

inline constexpr EnumName kTransportTypes[] = {{"iSCSI", 0}};

inline constexpr EnumName kLinkTypes[] = {{"data", 0}, {"control", 1}, {"mixed", 2}};
inline constexpr int32_t kLinkData = 0;
inline constexpr int32_t kLinkControl = 1;
inline constexpr int32_t kLinkMixed = 2;
inline constexpr int32_t kLinkAll = -1;

inline constexpr EnumName kCacheTypes[] = {{"write-through", 0}, {"write-back", 1}};

inline constexpr EnumName kServiceTypes[] = {{"replication", 1}, {"snapshotting", 2}};

inline constexpr EnumName kTaskTypes[] = {{"run", 0},  {"suspend", 1},     {"resume", 2},
                                          {"stop", 3}, {"snap_create", 4}, {"snap_remove", 5}};

}  // namespace duplane
