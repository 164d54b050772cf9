// The check that the service log of a running storage service downloads as it stands: listed
// by "getloglist", fetched with "getlog" into `localFolder`, and the same bytes as the start of
// `dataFolder`/logs/service.log (the service keeps writing it, so the download is the file as
// it stood when it was read).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "control_client/facade/facade_commands.h"
#include "control_client/logs/logs_info.h"
#include "control_client/logs/server_logs_receiver.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/control/commands/file_bytes.h"

// The file's bytes up to `length`; a failed read fails the test.
inline std::string FileText(const std::string& path, uint64_t length = UINT64_MAX) {
  std::string text;
  EXPECT_EQ(storage_service::control::ReadFileBytes(path, 0, length, &text), os::kErrorSuccess) << path;
  return text;
}

inline void ExpectServiceLogDownloads(const HostID& host, const std::string& dataFolder,
                                      const std::string& localFolder) {
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::GetLogList(host, &response), 0);
  ASSERT_TRUE(response.IsOK());
  EXPECT_NE(response.GetXmlText().find("<LogFilename>service.log</LogFilename>"), std::string::npos)
      << response.GetXmlText();
  SharedPtr<LVLog> entry(new LVLog);
  entry->fileName = "service.log";
  SharedPtr<ServerLogsReceiver> receiver(
      new ServerLogsReceiver(host, entry, false, localFolder, logs::LogKind::kService));
  ASSERT_EQ(LumivaneFacade::GetLog(host, &response, "service.log", 0, receiver), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  const std::string downloaded = FileText(entry->localPath);
  ASSERT_FALSE(downloaded.empty());
  EXPECT_EQ(downloaded, FileText(dataFolder + "/logs/service.log", downloaded.size()));
}
