#pragma once

#include <array>
#include <string>
#include <string_view>

namespace ui {
class Window;
}

// Icon kinds of messages: the main icon and, with a footer, the footer icon. Kind 5 is a second
// code for an error; any other number shows no icon.
namespace notification_kind {
inline constexpr int kError = 0;
inline constexpr int kWarning = 1;
inline constexpr int kInformation = 2;
inline constexpr int kQuestion = 3;
inline constexpr int kErrorAlternate = 5;
}  // namespace notification_kind

// The kind a name in an XML description stands for, ignoring case: "error", "warning",
// "information", "question"; any other name is a warning.
int NotificationKindFromName(std::string_view name);

// The icon resource of a main icon kind (424 error, 425 warning, 33629 information, 220
// question), 0 for a kind without one.
unsigned MainIconResource(int kind);

// Own buttons of a task dialog carry these identifiers, in the order of their texts.
inline constexpr int kFirstOwnButton = 30;

// Everything one task dialog shows; a new request holds the defaults below. The flags that a
// dialog reports back (check box state, radio selection) are written into the request.
struct TaskDialogRequest {
  std::string title;         // empty: the application title
  std::string mainText;      // main instruction above the content, or the content when that is empty
  std::string content;
  std::string details;       // behind the expander
  std::string footer;
  int mainIcon = notification_kind::kError;
  int footerIcon = notification_kind::kError;  // used only with a footer
  std::string verificationText;  // caption of the check box; empty: no check box
  bool checkBoxState = false;    // in: initial state; out: final state
  // The button enabled only while the box is ticked: a common-button bit (1 OK, 2 Yes, 4 No,
  // 8 Cancel, 16 Retry) or any other identifier directly; -1 none.
  int verificationButton = -1;
  ui::Window* parent = nullptr;  // null: the application's main window
  // Bits: 1 OK, 2 Yes, 4 No, 8 Cancel, 16 Retry, 32 Close; -1 sets none.
  int commonButtons = 2;
  std::array<std::string, 3> buttonTexts;  // own buttons 30, 31, 32; an empty text adds none
  // 0: the texts are push buttons; 1 or more: radio buttons, this one selected at first. Out:
  // the selected radio button.
  int radioSelection = 0;
  bool hyperlinks = false;
  int timeout = -1;       // seconds; above 0 the default button counts down and presses itself
  int defaultButton = 0;  // 0: the dialog's first button
};
