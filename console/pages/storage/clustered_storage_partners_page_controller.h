#pragma once

// What the storage tiles tell the page that shows a clustered storage's partners: the selected
// node changed (by a click, or the arrows), or a task icon of a tile was clicked with its task
// id (-1 for an icon without a numeric tag). UI thread.
class IClusteredStoragePartnersPageController {
 public:
  virtual ~IClusteredStoragePartnersPageController() = default;
  virtual void OnSelectedNodeChanged() = 0;
  virtual void OnNodeLinkClicked(int tag) = 0;
};
