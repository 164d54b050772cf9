/*
 * Builds an immutable list-column description and translates its caption afresh on each call, so a
 * language change needs no new field objects.
 */
#include "console/controller/snapin_item_field.h"

#include <utility>

#include "console/services/localization/localization_manager.h"

SnapinItemField::SnapinItemField(std::string key, std::string captionKey, int type, int width,
                                 int alignment)
    : caption_(std::move(captionKey)), key_(std::move(key)), type_(type), alignment_(alignment),
      width_(width) {}

std::string SnapinItemField::GetCaption() const { return GetLocalizationManager().GetText(caption_); }
