#include "console/pages/controls/products_splash_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>

#include "console/model/lumivane_product_descriptor.h"
#include "console/model/lumivane_product_info.h"
#include "platform/os/resources.h"

namespace {

// Six hexadecimal digits, red first; black for anything else.
ui::Color ColorOf(const std::string& text) {
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return {};
  const unsigned long value = std::strtoul(text.c_str(), nullptr, 16);
  return ui::Color{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                   static_cast<uint8_t>(value)};
}

}  // namespace

ProductsSplashDialog::ProductsSplashDialog(uint32_t interval_ms) : interval_ms_(interval_ms) {}

ProductsSplashDialog::ProductsSplashDialog(const SharedPtr<LumivaneProductDescriptor>& product,
                                           uint32_t interval_ms)
    : interval_ms_(interval_ms) {
  if (product.Get() != nullptr) ShowProduct(*product);
}

std::string ProductsSplashDialog::ProductText(const LumivaneProductDescriptor& product) {
  const SharedPtr<LumivaneProductInfo> info = product.GetProductInfo();
  if (info.Get() == nullptr) return {};
  std::string text = info->GetName();
  if (product.GetVersionMajor() != 0) {
    text += " " + std::to_string(product.GetVersionMajor()) + "." + std::to_string(product.GetVersionMinor());
  }
  return text;
}

void ProductsSplashDialog::ShowProduct(const LumivaneProductDescriptor& product) {
  const SharedPtr<LumivaneProductInfo> info = product.GetProductInfo();
  if (info.Get() == nullptr) return;
  const std::string& name = info->GetSplashScreenImageName();
  std::optional<std::string_view> bytes;
  if (!name.empty()) {
    bytes = os::FindOwnResource("PNG", std::string_view(name));
    if (!bytes) bytes = os::FindOwnResource("BITMAP", std::string_view(name));
  }
  if (bytes && SetBackgroundImage(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()))) {
    has_picture_ = true;
    SetPopupSize(info->GetSplashScreenImage().size());
  }
  ui::PopupItem text;
  text.id = kProductTextItem;
  text.caption = ProductText(product);
  text.text_color = ColorOf(info->GetSplashTextColor());
  text.bold = true;
  const ui::Size size = GetPopupSize();
  text.rect = ui::Rect::FromSize(info->GetSplashTextLeft(), info->GetSplashTextTop(),
                                 std::max(0, size.width - info->GetSplashTextLeft()), 20);
  if (!text.caption.empty()) AddItem(text);
}

ProductsSplashDialog::~ProductsSplashDialog() { Destroy(); }

intptr_t ProductsSplashDialog::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == ui::msg::kCreate) {
    OnCreate();
    return 0;
  }
  return ui::PopupControl::WindowProc(message, wparam, lparam);
}

void ProductsSplashDialog::OnCreate() { StartAutoCloseTimer(); }

void ProductsSplashDialog::StartAutoCloseTimer() {
  if (interval_ms_ == 0 || timer_running_) return;
  timer_running_ = SetTimer(kAutoCloseTimer, interval_ms_);
}

bool ProductsSplashDialog::StopAutoCloseTimer() {
  if (!timer_running_) return true;
  if (!KillTimer(kAutoCloseTimer)) return false;
  timer_running_ = false;
  return true;
}

void ProductsSplashDialog::OnTimer(uintptr_t timer_id) {
  ui::PopupControl::OnTimer(timer_id);
  if (timer_id == kAutoCloseTimer && StopAutoCloseTimer()) Close();
}

void ProductsSplashDialog::OnDestroy() {
  StopAutoCloseTimer();
  ui::PopupControl::OnDestroy();
}
