/*
 * Puts up to three questions in turn and folds the answers into one command for the caller to run;
 * nothing is removed here. Refusing the first ends the sequence, while refusing a later one keeps
 * the command chosen so far.
 */
#include "console/model/mirrored_device.h"
#include "console/shell/controls/device_removal.h"

#include "console/model/device.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/text/format_text.h"
#include "foundation/values/text_compare.h"

namespace {

constexpr int kYes = 6;

bool AskRemovalQuestion(const std::string& text) {
  const std::string caption = GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_DEVICES_MSG_HEADER_REMOVE_DEVICE");
  // Any result other than kYes counts as a refusal, so a question ended in another way never
  // widens the removal.
  return GetNotificationManager().AskYesNo(caption, text, nullptr) == kYes;
}

std::string Question(const char* key) { return GetLocalizationManager().GetText(key); }

}  // namespace

unsigned AskDeviceRemoval(const Device& device, unsigned command, unsigned withoutChild,
                          const std::string& serverText) {
  const std::string name = device.GetDeviceName();
  if (!AskRemovalQuestion(FormatText(Question("IDS_MSG_QUESTION_REMOVE_DEVICE").c_str(), name.c_str()))) return 0;
  const std::string storage = device.GetStorage();
  // Whether the storage chain goes with the device: asked when there is one, else the caller's
  // choice.
  bool chainGoes = storage.empty() && withoutChild == kRemoveDeviceWithChildCommand;
  if (storage.empty()) {
    command = withoutChild;
  } else if (AskRemovalQuestion(FormatText(Question("IDS_MSG_QUESTION_REMOVE_CHILD_DEVICE").c_str(),
                                           name.c_str(), storage.c_str()))) {
    chainGoes = true;
    command = kRemoveDeviceWithChildCommand;
  }
  // Comes after the storage question because chainGoes picks between the two target commands.
  if (IsMirroredDevice(device)) {
    const std::string target = device.GetTargetName();
    if (AskRemovalQuestion(FormatText(Question("IDS_MSG_QUESTION_REMOVE_TARGET").c_str(), target.c_str(),
                                      serverText.c_str()))) {
      // Example without storage: a caller passing 33953 as `withoutChild` starts with chainGoes
      // true and gets 33955 on Yes; one passing 32838 gets 33954.
      command = chainGoes ? kRemoveDeviceChildAndTargetCommand : kRemoveDeviceAndTargetCommand;
    }
  }
  return command;
}
