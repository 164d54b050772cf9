#pragma once

#include <string>

#include "console/services/localization/localizable.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/dialog/dialog.h"

// What the remote image-file browser is opened with: the server, the plug-in whose files it
// shows, the browse settings (the second is the browse mode; 2 by default) and the parent.
struct OpenImageDialogParameters {
  static constexpr int kDefaultBrowseMode = 2;

  HostID server;
  std::string pluginName;
  int browseSettings = 0;
  int browseMode = kDefaultBrowseMode;
  ui::Window* parent = nullptr;
};

// The remote browser of a server's image files. This form asks for the path in the browser's
// notation ("My Computer\D\Storage"), starting at "My Computer\"; the listing of the server's
// folders comes with the image browser itself. The path is read after DoModal returned IDOK
// (surrounding blanks dropped). UI thread.
class COpenImageDialog : public ui::Dialog, public ILocalizable {
 public:
  static constexpr int kTemplateId = 1300;
  static constexpr int kPathEdit = 1301;
  static constexpr const char* kRoot = "My Computer\\";

  COpenImageDialog(const OpenImageDialogParameters& parameters, unsigned channel);
  ~COpenImageDialog() override;

  std::string GetSelectedPath() const { return selectedPath_; }
  const OpenImageDialogParameters& GetParameters() const { return parameters_; }
  unsigned GetChannel() const { return channel_; }

  void Localize() override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  OpenImageDialogParameters parameters_;
  unsigned channel_;
  std::string selectedPath_;
};
