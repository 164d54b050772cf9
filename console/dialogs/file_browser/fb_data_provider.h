#pragma once

#include <vector>

#include "console/dialogs/file_browser/fb_file_system.h"
#include "foundation/memory/shared_ptr.h"

// The data source of the file-browser model: connect to a server, list a node's children,
// report the last error. One thread.
class IFBDataProvider {
 public:
  using Nodes = std::vector<SharedPtr<IFBFileSystem>>;

  virtual ~IFBDataProvider() = default;
  // 0 connected, 1 failed.
  virtual int Connect() = 0;
  virtual void Disconnect() = 0;
  virtual int IsDisconnected() const = 0;
  // Empties and fills `list` with the children of `parent` (empty: the top); 0 when the list was
  // filled (possibly empty), 1 on failure.
  virtual int Browse(const SharedPtr<IFBFileSystem>& parent, const SharedPtr<Nodes>& list) = 0;
  // The last error; -1 when none.
  virtual int GetLastError() const = 0;
};

// Holds one provider, connects it and forwards browsing to it. Errors of its own: 6 no
// provider, 7 the provider is not connected.
class FBBrowser {
 public:
  static constexpr int kNoProvider = 6;
  static constexpr int kNotConnected = 7;

  ~FBBrowser() { Release(); }
  // Disconnects a held provider; an empty new one gives 1 (error 6) and keeps the old one held;
  // otherwise the new one is held and the result of its Connect returned.
  int SetProvider(const SharedPtr<IFBDataProvider>& provider);
  int Browse(const SharedPtr<IFBFileSystem>& parent, const SharedPtr<IFBDataProvider::Nodes>& list);
  // Its own error when set, else the provider's, else -1.
  int GetLastError() const;
  // Disconnects a held provider and lets it go.
  void Release();

 private:
  SharedPtr<IFBDataProvider> provider_;
  int error_ = -1;
};
