#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/wizards/cluster/cluster_wizard_page.h"

class ICreateClusteredStorageController;

// The key of the clustered-storage wizard's title.
inline constexpr char kClusteredStorageTitle[] = "IDS_WIZARD_CREATE_CLUSTERED_STORAGE_TITLE";

// The base of the clustered-storage wizard's pages: the controller they fill. UI thread.
class ClusteredStoragePage : public ClusterWizardPage {
 public:
  using ClusterWizardPage::ClusterWizardPage;
  void SetController(ICreateClusteredStorageController* controller) { controller_ = controller; }

 protected:
  ICreateClusteredStorageController& Controller() const { return *controller_; }

 private:
  ICreateClusteredStorageController* controller_ = nullptr;
};

// Page 1: the storage's alias, first the first free "Storage<n>" of the cluster, and its size
// with its unit. Next refuses an empty alias, one in use and a size below 1 MB. UI thread.
class WizardPageStorageName : public ClusteredStoragePage {
 public:
  static constexpr char kAliasBase[] = "Storage";
  static constexpr int kMaxSizeDigits = 7;
  static constexpr int kMaxSize = 999999;

  WizardPageStorageName();
  bool OnSetActive() override;
  int OnWizardNext() override;

  // The size in MB of `number` (a decimal text read up to its first non-digit) in `unit` ("GB",
  // "TB" as localised; any other unit is MB); nothing when it does not fit 64 bits.
  static std::optional<int64_t> SizeInMegabytes(const std::string& number, const std::string& unit);

 protected:
  bool OnInitDialog() override;
};

// Page 2: thick or thin provisioning, and deduplication, which only thin provisioning offers.
// UI thread.
class WizardPageStorageOptions : public ClusteredStoragePage {
 public:
  WizardPageStorageOptions();
  bool OnSetActive() override;
  int OnWizardNext() override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  void UpdateDeduplication();
};
