#pragma once

#include <string>
#include <string_view>

#include "console/dialogs/file_browser/fb_data_provider.h"
#include "console/dialogs/image_browser/browser_records.h"
#include "foundation/values/host_id/host_id.h"

// The file-browser provider over the control protocol: it logs in on a channel of its own when
// it holds login data (and logs that channel off again when it disconnects), asks the server for
// its hosts with "browseHosts" behind a modal wait dialog on the server's main connection, and
// reads the reply into computer, share-folder and folder nodes. The login data go only to the
// login calls. Errors: 1 login failed, 2 the channel could not be opened, 3 the request was not
// sent or the wait cancelled (the main connection is then dropped; a request the transform
// table has no line for is not sent at all, and keeps it), 4 a status other than 200,
// 5 no login data and no server, or no list. UI thread.
class LVNetworkProvider : public IFBDataProvider {
 public:
  static constexpr int kLoginFailed = 1;
  static constexpr int kChannelFailed = 2;
  static constexpr int kSendFailed = 3;
  static constexpr int kRefused = 4;
  static constexpr int kNothingToUse = 5;

  LVNetworkProvider(const HostID& server, SharedPtr<LoginCredentials> login);
  ~LVNetworkProvider() override;

  int Connect() override;
  void Disconnect() override;
  int IsDisconnected() const override { return notConnected_; }
  int Browse(const SharedPtr<IFBFileSystem>& parent, const SharedPtr<Nodes>& list) override;
  int GetLastError() const override { return lastError_; }
  // The channel it logged in on; 0 while it holds none.
  unsigned GetOwnChannel() const { return ownChannel_; }

  // The request document: `cmd` "browseHosts" with the parameter "getloglist".
  static std::string RequestText();
  // Empties `list` and reads the reply's `response` lists "hosts", "shares", "dirs" into nodes,
  // in that order; nodes without a name are skipped. A body that is not XML reads nothing.
  static void ParseReply(std::string_view xmlBody, Nodes& list);

 private:
  int SendRequest(std::string* body);
  void LogOffOwnChannel();

  int notConnected_ = 1;
  HostID server_;
  SharedPtr<LoginCredentials> login_;
  int lastError_ = -1;
  std::string waitText_;
  unsigned ownChannel_ = 0;
};
