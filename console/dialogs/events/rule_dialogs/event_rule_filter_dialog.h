#pragma once

#include <cstdint>

#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/dialog/dialog.h"

class ServerEventRuleFilter;

// The Filter page of the event rule dialog: which event types (all, errors and warnings, errors)
// and which of the seven event sources a rule takes. A new rule starts with all events from all
// sources; a defined one shows its masks. In set mode only "All Events" can be chosen and the
// sources are hidden. Validate refuses a rule without a source (with its message); Apply writes
// the masks into the filter. UI thread; the rule dialog owns it.
class EventRuleFilterDialog : public ui::Dialog, public ILocalizable {
 public:
  static constexpr int kTemplate = 406;
  static constexpr int kTypesGroup = 1171;
  static constexpr int kAllEvents = 1172;
  static constexpr int kErrorsAndWarnings = 1175;
  static constexpr int kErrors = 2178;
  static constexpr int kSourcesGroup = 2253;
  static constexpr int kAllSources = 2182;
  static constexpr int kSourcesList = 33843;
  static constexpr int kSourceCount = 7;

  EventRuleFilterDialog();

  // Keeps the filter and creates the page as a child of `parent`.
  bool Attach(const SharedPtr<ServerEventRuleFilter>& filter, ui::Window* parent, bool setMode);
  // At least one source is checked; otherwise shows "Event Source is not specified".
  bool Validate();
  void Apply();
  void Localize() override;

  // The code mask bit of each source, in list order.
  static int32_t SourceBit(int item) { return 0x02 << item; }
  // What the page shows now, as Apply would write it.
  int32_t CheckedCodeMask() const;
  int32_t CheckedSeverityMask() const;
  void OnAllSourcesClicked();
  void UpdateAllSourcesCheck();

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;
  bool OnNotify(ui::NotifyHeader& header, intptr_t& result) override;

 private:
  void ShowMasks();
  bool AllSourcesChecked() const;
  void CheckAllSources(bool checked);

  SharedPtr<ServerEventRuleFilter> filter_;
  bool setMode_ = false;
};
