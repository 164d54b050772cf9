#pragma once

#include <array>

#include "console/model/advanced_server_options.h"

// One advanced server option: its index in AdvancedServerOptions and the server's name for it.
struct OptionDescriptor {
  int index;
  const char* name;
};

// The options the refresh reads, in the order it asks for them. "LogLevel" is option 27; the
// indices 22 and 23 belong to options only the writing of the options sends.
inline constexpr std::array<OptionDescriptor, 25> kRefreshedServerOptions = {{
    {1, "AlignmentMask"},
    {2, "MinBufferSize"},
    {3, "MaxPendingRequests"},
    {4, "DefTargetName"},
    {5, "AllowOnlyRecordableCd"},
    {6, "AutoExportDevices"},
    {7, "AutoExportMode"},
    {8, "TcpKeepAlivePeriod"},
    {9, "iScsiDiscoveryListInterfaces"},
    {10, "iScsiInitialR2T"},
    {11, "iScsiImmediateData"},
    {12, "iScsiDefaultTime2Wait"},
    {13, "iScsiFirstBurstLength"},
    {14, "iScsiMaxBurstLength"},
    {15, "iScsiMaxReceiveDataSegmentLength"},
    {16, "iScsiStrictProtocolChecking"},
    {17, "UpdatePeriod"},
    {18, "LogRotatePeriod"},
    {19, "LogRotateSize"},
    {20, "LogRotateKeepLastFiles"},
    {27, "LogLevel"},
    {21, "PerformanceMonitorEnabled"},
    {24, "FSMEnabled"},
    {25, "FSMThresholdPercent"},
    {AdvancedServerOptions::kDefaultStoragePoolPath, "DefaultStoragePoolPath"},
}};

// The options the server options dialog writes, in the order it sends them; the options the
// refresh alone reads (1, 4 to 7 and 9) are never written.
inline constexpr std::array<OptionDescriptor, 21> kWrittenServerOptions = {{
    {2, "MinBufferSize"},
    {3, "MaxPendingRequests"},
    {8, "TcpKeepAlivePeriod"},
    {10, "iScsiInitialR2T"},
    {11, "iScsiImmediateData"},
    {12, "iScsiDefaultTime2Wait"},
    {13, "iScsiFirstBurstLength"},
    {14, "iScsiMaxBurstLength"},
    {15, "iScsiMaxReceiveDataSegmentLength"},
    {16, "iScsiStrictProtocolChecking"},
    {17, "UpdatePeriod"},
    {18, "LogRotatePeriod"},
    {19, "LogRotateSize"},
    {20, "LogRotateKeepLastFiles"},
    {27, "LogLevel"},
    {21, "PerformanceMonitorEnabled"},
    {22, "PerformanceSystemPeriod"},
    {23, "PerformanceDataPeriod"},
    {24, "FSMEnabled"},
    {25, "FSMThresholdPercent"},
    {AdvancedServerOptions::kDefaultStoragePoolPath, "DefaultStoragePoolPath"},
}};

// The option the dialog gives in hours and the server takes in seconds.
inline constexpr int kLogRotatePeriodOption = 18;
