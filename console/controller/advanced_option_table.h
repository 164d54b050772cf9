#pragma once

#include <array>

#include "console/model/advanced_server_options.h"

// The options the refresh reads, in the order it asks for them (the log level before the
// performance monitor). The performance periods (22 and 23) are not read: a refreshed
// connection holds their defaults.
inline constexpr std::array<int, 25> kRefreshedServerOptions = {
    ServerOptionId::kAlignmentMask,
    ServerOptionId::kMinBufferSize,
    ServerOptionId::kMaxPendingRequests,
    ServerOptionId::kDefTargetName,
    ServerOptionId::kAllowOnlyRecordableCd,
    ServerOptionId::kAutoExportDevices,
    ServerOptionId::kAutoExportMode,
    ServerOptionId::kTcpKeepAlivePeriod,
    ServerOptionId::kIScsiDiscoveryListInterfaces,
    ServerOptionId::kIScsiInitialR2T,
    ServerOptionId::kIScsiImmediateData,
    ServerOptionId::kIScsiDefaultTime2Wait,
    ServerOptionId::kIScsiFirstBurstLength,
    ServerOptionId::kIScsiMaxBurstLength,
    ServerOptionId::kIScsiMaxReceiveDataSegmentLength,
    ServerOptionId::kIScsiStrictProtocolChecking,
    ServerOptionId::kUpdatePeriod,
    ServerOptionId::kLogRotatePeriod,
    ServerOptionId::kLogRotateSize,
    ServerOptionId::kLogRotateKeepLastFiles,
    ServerOptionId::kLogLevel,
    ServerOptionId::kPerformanceMonitorEnabled,
    ServerOptionId::kFSMEnabled,
    ServerOptionId::kFSMThresholdPercent,
    ServerOptionId::kDefaultStoragePoolPath,
};

// The options the update writes, in the order it sends them; the options the refresh alone
// reads (1, 4 to 7 and 9) are never written.
inline constexpr std::array<int, 21> kWrittenServerOptions = {
    ServerOptionId::kMinBufferSize,
    ServerOptionId::kMaxPendingRequests,
    ServerOptionId::kTcpKeepAlivePeriod,
    ServerOptionId::kIScsiInitialR2T,
    ServerOptionId::kIScsiImmediateData,
    ServerOptionId::kIScsiDefaultTime2Wait,
    ServerOptionId::kIScsiFirstBurstLength,
    ServerOptionId::kIScsiMaxBurstLength,
    ServerOptionId::kIScsiMaxReceiveDataSegmentLength,
    ServerOptionId::kIScsiStrictProtocolChecking,
    ServerOptionId::kUpdatePeriod,
    ServerOptionId::kLogRotatePeriod,
    ServerOptionId::kLogRotateSize,
    ServerOptionId::kLogRotateKeepLastFiles,
    ServerOptionId::kLogLevel,
    ServerOptionId::kPerformanceMonitorEnabled,
    ServerOptionId::kPerformanceSystemPeriod,
    ServerOptionId::kPerformanceDataPeriod,
    ServerOptionId::kFSMEnabled,
    ServerOptionId::kFSMThresholdPercent,
    ServerOptionId::kDefaultStoragePoolPath,
};
