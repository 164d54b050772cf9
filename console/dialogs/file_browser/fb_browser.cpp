/*
 * Forwards browsing to one held provider and keeps an error code of its own. SetProvider and
 * Browse reset that code first, because while it is set it hides the provider's error in
 * GetLastError.
 */
#include "console/dialogs/file_browser/fb_data_provider.h"

int FBBrowser::SetProvider(const SharedPtr<IFBDataProvider>& provider) {
  error_ = -1;
  if (provider_.Get() != nullptr) provider_->Disconnect();
  if (provider.Get() == nullptr) {
    error_ = kNoProvider;
    return 1;
  }
  provider_ = provider;
  // A provider whose Connect fails stays held, so GetLastError can still pass on its error.
  return provider_->Connect();
}

int FBBrowser::Browse(const SharedPtr<IFBFileSystem>& parent,
                      const SharedPtr<IFBDataProvider::Nodes>& list) {
  error_ = -1;
  if (provider_.Get() == nullptr) {
    error_ = kNoProvider;
    return 1;
  }
  if (provider_->IsDisconnected() != 0) {
    error_ = kNotConnected;
    return 1;
  }
  return provider_->Browse(parent, list);
}

int FBBrowser::GetLastError() const {
  if (error_ != -1) return error_;
  return provider_.Get() != nullptr ? provider_->GetLastError() : -1;
}

void FBBrowser::Release() {
  if (provider_.Get() != nullptr) provider_->Disconnect();
  provider_.Release();
}
