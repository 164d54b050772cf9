/*
 * Runs dialogs built from templates and checks layout, command routing, modal results, errors and
 * drawing, then the template parser and unit conversion on their own. DialogTest registers one
 * login template before each test, and LoginDialog records what its handlers receive. For modal
 * tests a ModalScript is given its answers first, because DoModal blocks until the dialog ends;
 * the script's callback acts on the shown dialog from inside the run, and results are checked
 * after it returns. Modeless tests drive the dialog directly and call RunIdle where command states
 * must be refreshed.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/os/thread.h"
#include "platform/ui/app/application.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/ip_address.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/native.h"

namespace ui {
namespace {

// These ids repeat the numbers written in kTemplates; a change to one side needs the same change
// on the other, or lookups by id find nothing.
constexpr int kLoginTemplate = 9101;
constexpr int kConnectButton = 1000;
constexpr int kHostEdit = 1001;
constexpr int kPortEdit = 1002;
constexpr int kChapCheck = 1003;
constexpr int kPlainRadio = 1004;
constexpr int kChapRadio = 1005;
constexpr int kProtocolCombo = 1006;
constexpr int kRecentList = 1007;
constexpr int kAddress = 1008;
constexpr int kProgress = 1069;

// The tests rely on details here: the port's text 3261, the group style that starts the radio pair
// at 1004, and the combo box whose 60 units of height overlap the IP field below it.
const char* kTemplates = R"(<dialogs>
  <dialog id="9101" width="220" height="140" font="MS Shell Dlg" size="8" caption="Connect to server">
    <control type="static" id="-1" text="&amp;Host:" x="7" y="9" width="40" height="8"/>
    <control type="edit" id="1001" x="50" y="7" width="100" height="14" style="tabstop"/>
    <control type="edit" id="1002" text="3261" x="155" y="7" width="40" height="14" style="number"/>
    <control type="checkbox" id="1003" text="Use CHAP" x="7" y="26" width="80" height="10"/>
    <control type="radiobutton" id="1004" text="Plain" x="7" y="40" width="60" height="10" style="group"/>
    <control type="radiobutton" id="1005" text="CHAP" x="70" y="40" width="60" height="10"/>
    <control type="combobox" id="1006" x="7" y="54" width="100" height="60" style="dropdownlist group"/>
    <control type="listbox" id="1007" x="115" y="54" width="95" height="40"/>
    <control type="ipaddress" id="1008" x="7" y="72" width="100" height="14"/>
    <control type="progress" id="1069" x="7" y="98" width="203" height="8"/>
    <control type="button" id="1000" text="Co&amp;nnect" x="50" y="118" width="50" height="14"/>
    <control type="button" id="1" text="OK" x="105" y="118" width="50" height="14" style="default"/>
    <control type="button" id="2" text="Cancel" x="160" y="118" width="50" height="14"/>
  </dialog>
</dialogs>)";

// The console's way of writing a dialog: a subclass with its own command handlers.
class LoginDialog : public Dialog {
 public:
  explicit LoginDialog(Window* parent = nullptr) : Dialog(kLoginTemplate, parent) {}
  // Destroys the window while the overrides and the recorded members still exist, as they are gone
  // once the base destructor runs.
  ~LoginDialog() override { Destroy(); }
  std::vector<std::string> commands;
  std::string host_at_ok;
  bool init_seen = false;

 protected:
  bool OnInitDialog() override {
    init_seen = true;
    auto* protocol = GetControl<ComboBox>(kProtocolCombo);
    protocol->AddString("iSCSI");
    protocol->AddString("Control");
    // Indexes count from 0, so this selects "Control"; the strings have to be added before one can
    // be selected.
    protocol->SetCurSel(1);
    CheckRadioButton(kPlainRadio, kChapRadio, kPlainRadio);
    return true;
  }
  bool OnCommand(int id, int code, Window* control) override {
    // Only clicks are recorded, as "id/code". Other notifications, such as those of the edit or
    // combo box, would make the expected lists depend on control details.
    if (code == cmd::kButtonClicked) commands.push_back(std::to_string(id) + "/" + std::to_string(code));
    if (id == kConnectButton) {
      GetControl<ProgressBar>(kProgress)->SetPos(50);
      // True marks the command as handled, so Connect does not reach the base class and the dialog
      // stays open.
      return true;
    }
    return Dialog::OnCommand(id, code, control);
  }
  void OnOK() override {
    // The field is read before the base class ends the dialog. After DoModal the window is gone
    // and the text could no longer be fetched from it.
    host_at_ok = GetDlgItemText(kHostEdit);
    Dialog::OnOK();
  }
  void OnUpdateCommand(CommandUpdate& update) override {
    // Connect is available only while the host field has text; the state is refreshed when idle
    // processing asks for it, not at the moment the text changes.
    if (update.id() == kConnectButton) update.Enable(!GetDlgItemText(kHostEdit).empty());
  }
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApplication();
    std::string error;
    // Loading before each test replaces the template of the same id, so texts changed by the
    // localisation test do not carry over into the next one.
    ASSERT_TRUE(DialogTemplateRegistry::Instance().LoadXml(kTemplates, &error)) << error;
  }
};

TEST_F(DialogTest, ADialogFromATemplateIsFilledReadAndAnsweredThroughCommandsRoutedById) {
  testing::ModalScript script;
  LoginDialog dialog;
  // The callback is only stored here; it runs inside DoModal below, once the dialog is shown.
  script.AnswerDialog([&](Dialog& shown) {
    // Geometry: the template's dialog units in the template font's base units.
    const DialogBaseUnits units = shown.base_units();
    EXPECT_GT(units.width, 0);
    EXPECT_EQ(shown.GetClientSize(), (Size{HorizontalDluToPixels(220, units), VerticalDluToPixels(140, units)}));
    // The expected rectangle repeats the edit's x, y, width and height from kTemplates.
    EXPECT_EQ(shown.GetDlgItem(kHostEdit)->GetRect(), DialogUnitsToPixels({50, 7, 100, 14}, units));
    EXPECT_EQ(shown.GetText(), "Connect to server");

    // Fill and read every kind of control.
    EXPECT_TRUE(shown.SetDlgItemText(kHostEdit, "storage-1"));
    bool ok = false;
    EXPECT_EQ(shown.GetDlgItemInt(kPortEdit, &ok), 3261);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(shown.CheckDlgButton(kChapCheck, 1));
    EXPECT_EQ(shown.IsDlgButtonChecked(kChapCheck), 1);
    // Nothing in this callback has set the radio pair yet, so the checked button shows that
    // OnInitDialog ran before the dialog was handed over.
    EXPECT_EQ(shown.GetCheckedRadioButton(kPlainRadio, kChapRadio), kPlainRadio);
    EXPECT_EQ(shown.GetDlgItemText(kProtocolCombo), "Control");
    auto* recent = shown.GetControl<ListBox>(kRecentList);
    recent->AddString("10.0.0.7");
    recent->AddString("storage-2");
    recent->SetCurSel(1);
    EXPECT_EQ(recent->GetItemText(recent->GetCurSel()), "storage-2");
    // The address is one number with the first part in the highest byte: 0x7F is 127, followed by
    // 0, 0 and 1.
    shown.GetControl<IpAddress>(kAddress)->SetAddress(0x7F000001);
    EXPECT_EQ(shown.GetDlgItemText(kAddress), "127.0.0.1");
    EXPECT_EQ(shown.GetControl<Edit>(kChapCheck), nullptr);  // a check box is no edit

    // A radio click clears its group; a button click is routed to OnCommand by id. The
    // Connect button follows the host field once idle processing has run.
    shown.PressButton(kChapRadio);
    // The host text was set above, but Connect is enabled only by an idle update, so one is forced
    // before the button is pressed.
    Application::Current()->RunIdle();
    EXPECT_EQ(shown.GetCheckedRadioButton(kPlainRadio, kChapRadio), kChapRadio);
    EXPECT_TRUE(shown.PressButton(kConnectButton));
    EXPECT_EQ(shown.GetControl<ProgressBar>(kProgress)->GetPos(), 50);
    // Ends the run, so it has to be the callback's last step.
    EXPECT_TRUE(shown.PressButton(id::kOk));
  });
  EXPECT_EQ(dialog.DoModal(), id::kOk);
  EXPECT_TRUE(dialog.init_seen);
  EXPECT_EQ(dialog.host_at_ok, "storage-1");
  // The three presses appear in order. Setting the check box with CheckDlgButton and the first
  // radio with CheckRadioButton leaves no entry, as neither counts as a click.
  EXPECT_EQ(dialog.commands, (std::vector<std::string>{"1005/0", "1000/0", "1/0"}));
  EXPECT_FALSE(dialog.IsCreated());
  EXPECT_EQ(script.unanswered(), 0);
}

TEST_F(DialogTest, EnterEscAndTheCloseBoxBecomeCommands) {
  struct Case {
    const char* what;
    std::function<void(Dialog&)> act;
    int result;
    const char* last_command;
  };
  // Each case ends the run in a different way. The first two pass through OnCommand and leave a
  // click record; EndDialog called directly sets the result 77 without any command.
  const Case cases[] = {
      {"enter presses the default button", [](Dialog& d) { d.Send(msg::kCommand, MakeParam(d.GetDefID(), 0)); }, id::kOk, "1/0"},
      {"close box asks for cancel", [](Dialog& d) { d.Send(msg::kClose); }, id::kCancel, "2/0"},
      {"end dialog with an own result", [](Dialog& d) { d.EndDialog(77); }, 77, ""},
  };
  for (const Case& c : cases) {
    testing::ModalScript script;
    LoginDialog dialog;
    // Script and dialog are new for each case, so `commands` holds just this case's entries.
    script.AnswerDialog(c.act);
    EXPECT_EQ(dialog.DoModal(), c.result) << c.what;
    EXPECT_EQ(dialog.commands.empty() ? "" : dialog.commands.back(), c.last_command) << c.what;
    EXPECT_EQ(dialog.GetDefID(), id::kOk) << c.what;
  }
}

// The worker's steps depend on the modal loop: Send waits for the main window's handler, the task
// dialog for its scripted answer, and the posted close ends the login dialog. If the loop stopped
// serving any of these, the test would hang or fail.
TEST_F(DialogTest, AWorkersSentMessageAndTaskDialogAreServedWhileAModalDialogRuns) {
  constexpr uint32_t kLostConnection = msg::kApp + 0x17;
  Window main_window;
  ASSERT_TRUE(main_window.Create(nullptr, 0, "CLVMainFrameClassName", "console", Rect::FromSize(0, 0, 300, 200), 0));
  std::vector<uintptr_t> lost;
  main_window.OnMessage(kLostConnection, [&](uintptr_t server, intptr_t) -> intptr_t {
    // The message is sent from the worker, yet the handler must run on the UI thread.
    EXPECT_TRUE(IsUiThread());
    lost.push_back(server);
    return 1;
  });

  testing::ModalScript script;
  // Queued before the worker starts, so the answer is ready whenever its task dialog appears.
  script.AnswerTaskDialog({.button = 30, .radio = 0, .verification = true, .before = nullptr});
  os::Thread worker;
  // The worker writes these three through references, so they must outlive it and may be read only
  // after Join.
  intptr_t sent = 0;
  int answer = 0;
  bool verified = false;
  LoginDialog dialog(&main_window);
  script.AnswerDialog([&](Dialog& shown) {
    const WindowHandle target = main_window.handle();
    const WindowHandle dialog_handle = shown.handle();
    // The two handles are captured by value because they are locals of the callback, which returns
    // while the worker is still running.
    worker.Start([&, target, dialog_handle] {
      sent = Window::Send(target, kLostConnection, 7);
      TaskDialog question;
      question.SetMainInstruction("The connection to storage-1 was lost.");
      question.AddButton(30, "Reconnect");
      question.SetCommonButtons(tdcb::kClose);
      question.SetVerificationText("Do not ask again");
      answer = question.DoModal();
      verified = question.verification_checked();
      // Closing counts as Cancel, which is the result DoModal is expected to give below.
      Window::Post(dialog_handle, msg::kClose);
      return 0u;
    });
  });
  EXPECT_EQ(dialog.DoModal(), id::kCancel);
  worker.Join(os::kInfinite);
  // Send hands back the handler's return value, 1, across the threads.
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(lost, (std::vector<uintptr_t>{7}));
  EXPECT_EQ(answer, 30);
  EXPECT_TRUE(verified);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].main_instruction, "The connection to storage-1 was lost.");
  EXPECT_EQ(script.unanswered(), 0);
}

TEST_F(DialogTest, AComboShowsOneLineAndDropsItsListDownOverTheRestOfItsTemplateHeight) {
  LoginDialog dialog;
  ASSERT_TRUE(dialog.CreateModeless());
  auto* protocol = dialog.GetControl<ComboBox>(kProtocolCombo);
  const DialogBaseUnits units = dialog.base_units();
  // The combo box's rectangle from kTemplates: top 54 and height 60 reach down to 114 units, past
  // the IP field that starts at 72.
  const Rect laid_out = DialogUnitsToPixels({7, 54, 100, 60}, units);
  const Rect closed = protocol->GetRect();
  EXPECT_EQ(closed.left, laid_out.left);
  EXPECT_EQ(closed.top, laid_out.top);
  EXPECT_EQ(closed.Width(), laid_out.Width());
  // The closed height comes from the widget's own size hint, so the check holds for any font or
  // style.
  EXPECT_EQ(closed.Height(), native::WidgetOf(*protocol)->sizeHint().height()) << "one line high";
  // Closed, it leaves the controls below it in view: the IP field and the list beside it.
  EXPECT_LE(closed.bottom, dialog.GetDlgItem(kAddress)->GetRect().top);
  EXPECT_EQ(protocol->GetDroppedControlRect(), laid_out);
  ASSERT_TRUE(testing::SaveScreenshot(dialog, testing::ScreenshotPath("dialog/combo_closed")));

  dialog.Show(true);
  protocol->ShowDropDown(true);
  ASSERT_TRUE(protocol->IsDroppedDown());
  // The view sits inside a separate popup window, and it is that window's height which counts.
  const QWidget* list = dynamic_cast<QComboBox*>(native::WidgetOf(*protocol))->view()->window();
  // Closed box and list together fill the template height, so the list gets what remains after the
  // one visible line.
  EXPECT_EQ(list->height(), laid_out.Height() - closed.Height()) << "the template height sizes the list";
  protocol->ShowDropDown(false);

  // A combo put in place of the template's keeps the whole laid-out height for its list.
  ComboBox replacement;
  // The replacement has to take over both rectangles, the closed one and the dropped one; with the
  // closed one alone its list would have no height left.
  ASSERT_TRUE(replacement.SubclassDlgItem(kProtocolCombo, &dialog));
  EXPECT_EQ(replacement.GetRect(), closed);
  EXPECT_EQ(replacement.GetDroppedControlRect(), laid_out);
  replacement.Destroy();
  dialog.EndDialog(id::kOk);
}

TEST_F(DialogTest, IdleProcessingAsksTheUpdateHandlerForTheStateOfCommandButtons) {
  LoginDialog dialog;
  ASSERT_TRUE(dialog.CreateModeless());
  Window* connect = dialog.GetDlgItem(kConnectButton);
  // The host field starts empty, so the first idle pass must disable Connect; the second, after
  // text is set, must enable it.
  Application::Current()->RunIdle();
  EXPECT_FALSE(connect->IsEnabled());
  dialog.SetDlgItemText(kHostEdit, "storage-1");
  Application::Current()->RunIdle();
  EXPECT_TRUE(connect->IsEnabled());
  dialog.EndDialog(id::kOk);
  EXPECT_FALSE(dialog.IsCreated());
}

TEST_F(DialogTest, LocalisedTextsReplaceTemplateTextsById) {
  DialogTemplateRegistry& registry = DialogTemplateRegistry::Instance();
  // Control id 0 addresses the caption. Both replacements come before the dialog is built, since a
  // dialog that already exists keeps its texts.
  ASSERT_TRUE(registry.ReplaceText(kLoginTemplate, 0, "Mit Server verbinden"));
  ASSERT_TRUE(registry.ReplaceText(kLoginTemplate, kConnectButton, "&Verbinden"));
  EXPECT_FALSE(registry.ReplaceText(kLoginTemplate, 4242, "no such control"));
  EXPECT_FALSE(registry.ReplaceText(4242, 1, "no such template"));
  LoginDialog dialog;
  ASSERT_TRUE(dialog.CreateModeless());
  EXPECT_EQ(dialog.GetText(), "Mit Server verbinden");
  EXPECT_EQ(dialog.GetDlgItemText(kConnectButton), "&Verbinden");
  EXPECT_EQ(dialog.GetDlgItemText(-1), "&Host:");  // statics keep the text as written
}

TEST_F(DialogTest, MissingTemplatesAndUnknownControlTypesFailTheRunWithANamedReason) {
  // Constructing a dialog with an unregistered id does not fail; the error appears only when it is
  // run, as the result -1 with a text in last_error().
  Dialog missing(4711);
  EXPECT_EQ(missing.DoModal(), -1);
  EXPECT_EQ(missing.last_error(), "dialog template 4711 is not registered");
  DialogTemplate odd;
  odd.id = 4712;
  odd.width = 50;
  odd.height = 20;
  // A template holds the type as a plain string and the parser checks only that it is not empty,
  // so an unknown type is noticed when the controls are created.
  odd.controls.push_back({"sparkline", 5, "", {0, 0, 10, 10}, 0});
  Dialog unknown(odd, nullptr);
  EXPECT_EQ(unknown.DoModal(), -1);
  EXPECT_EQ(unknown.last_error(), "dialog template 4712, control 5: unknown control type 'sparkline'");
}

// The result 0 differs from the -1 of a failed run, and the script must see no dialog, since the
// run is over before one is shown.
TEST_F(DialogTest, EndingTheDialogDuringItsInitialisationEndsTheRunAtOnce) {
  class EndsEarly : public Dialog {
   public:
    EndsEarly() : Dialog(kLoginTemplate, nullptr) {}
    ~EndsEarly() override { Destroy(); }

   protected:
    bool OnInitDialog() override {
      EndDialog(0);
      return true;
    }
  };
  testing::ModalScript script;
  EndsEarly dialog;
  EXPECT_EQ(dialog.DoModal(), 0);
  EXPECT_TRUE(script.dialogs_shown().empty());
}

// Work the run's loop does may throw: the exception ends the run and reaches the caller of
// DoModal, and the dialog then goes as any other. Let through the toolkit's own dialog loop, it
// left that loop's pointer behind, and the dialog's destruction (or a later close) then ended
// the program with SIGSEGV instead of the exception.
TEST_F(DialogTest, AnExceptionOutOfTheRunsWorkEndsTheRunAndReachesTheCaller) {
  class Throwing : public LoginDialog {
   public:
    bool throw_in_update = false;

   protected:
    void OnUpdateCommand(CommandUpdate& update) override {
      // Idle processing calls this inside the run, so the exception starts within the loop and not
      // in the test's own code.
      if (throw_in_update) throw std::runtime_error("from the idle update");
      LoginDialog::OnUpdateCommand(update);
    }
  };
  struct Case {
    const char* name;
    std::function<void(Throwing&)> arrange;  // before the run: what will throw in it
    const char* what;
  } cases[] = {
      {"a task handed to the UI thread",
       [](Throwing&) { PostToUiThread([] { throw std::runtime_error("from a task"); }); }, "from a task"},
      {"the idle update of the dialog's commands", [](Throwing& dialog) { dialog.throw_in_update = true; },
       "from the idle update"},
      {"a dialog run inside the run, whose own run's task throws",
       [](Throwing&) {
         PostToUiThread([] {
           LoginDialog inner;
           PostToUiThread([] { throw std::runtime_error("from the inner run"); });
           inner.DoModal();
         });
       },
       "from the inner run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string caught;
    {
      Throwing dialog;
      c.arrange(dialog);
      try {
        dialog.DoModal();
      } catch (const std::runtime_error& error) {
        caught = error.what();
      }
      EXPECT_FALSE(dialog.IsCreated());
    }
    EXPECT_EQ(caught, c.what);
    // The loop is sound after it: the next run ends as it is asked to.
    LoginDialog next;
    // Posted before the run because DoModal blocks; `next` outlives the call, so the reference
    // stays valid.
    PostToUiThread([&next] { next.EndDialog(id::kOk); });
    EXPECT_EQ(next.DoModal(), id::kOk);
  }
}

TEST_F(DialogTest, AThinBorderDialogDrawsItsFrameColourAroundItsOwnGround) {
  DialogTemplate wait;
  wait.id = 170;
  wait.width = 253;
  wait.height = 38;
  wait.font_name = "MS Sans Serif";
  wait.style = ds::kThinBorder;
  wait.controls.push_back({"static", 1075, "Action", {36, 7, 216, 24}, 0});
  Dialog dialog(wait, nullptr);
  // Both colours differ from each other and are set before the window is created, so the first
  // drawing already uses them.
  dialog.SetFrameColor({0x2B, 0x57, 0x9A});
  dialog.SetBackgroundColor({0xFF, 0xFF, 0xFF});
  ASSERT_TRUE(dialog.CreateModeless());
  const std::string path = testing::ScreenshotPath("dialog/thin_border_dialog");
  ASSERT_TRUE(testing::SaveScreenshot(dialog, path));
  // The pixels are read from the saved file, so the image must be written before this line.
  const QImage shot(QString::fromStdString(path));
  // The left corner and the middle of the right edge lie on the one-pixel frame. Point (3, 3) is
  // just inside it and clear of the static, which starts 36 units from the left, so it shows the
  // background.
  EXPECT_EQ(shot.pixel(0, 0), qRgb(0x2B, 0x57, 0x9A));
  EXPECT_EQ(shot.pixel(shot.width() - 1, shot.height() / 2), qRgb(0x2B, 0x57, 0x9A));
  EXPECT_EQ(shot.pixel(3, 3), qRgb(0xFF, 0xFF, 0xFF));
  dialog.EndDialog(0);
}

// Parsing needs no window or registered template, so this test does without the fixture.
TEST(DialogTemplates, DocumentsAreReadWholeOrRefusedWithTheFailingElementAndValue) {
  struct Case {
    const char* xml;
    const char* error;  // empty: accepted
  };
  // The prefixes show how far reading got: "x1" fails before the dialog has a number, a missing
  // height is reported with it, and a missing type already names control 4, because the id is read
  // first.
  const Case cases[] = {
      {R"(<dialogs><dialog id="1" width="10" height="10"><control type="edit" id="3" x="1" y="2" width="3" height="4" style="readonly multiline"/></dialog></dialogs>)", ""},
      {R"(<dialogs><dialog id="1" width="10"/></dialogs>)", "dialog 1: the attribute 'height' is missing"},
      {R"(<dialogs><dialog id="x1" width="10" height="10"/></dialogs>)", "dialog: the attribute 'id' is not a number: 'x1'"},
      {R"(<dialogs><dialog id="2" width="10" height="10"><control type="button" id="2" x="0" y="0" width="1" height="1" style="hiden"/></dialog></dialogs>)",
       "dialog 2, control 2: unknown style word 'hiden'"},
      {R"(<dialogs><dialog id="3" width="10" height="10"><control id="4" x="0" y="0" width="1" height="1"/></dialog></dialogs>)",
       "dialog 3, control 4: the attribute 'type' is missing"},
      {R"(<templates/>)", "the document's root element is not 'dialogs'"},
      {R"(<dialogs><dialog id="5" width="10" height="10"><button/></dialog></dialogs>)", "dialog 5: unknown element 'button'"},
  };
  for (const Case& c : cases) {
    std::vector<DialogTemplate> read;
    std::string error;
    const bool accepted = ParseDialogTemplates(c.xml, read, &error);
    EXPECT_EQ(accepted, std::string(c.error).empty()) << c.xml;
    EXPECT_EQ(error, c.error) << c.xml;
    if (accepted) {
      // Asserted before indexing, so a wrong count stops the test instead of reading past the
      // vector's end.
      ASSERT_EQ(read.size(), 1u);
      ASSERT_EQ(read[0].controls.size(), 1u);
      EXPECT_EQ(read[0].controls[0].rect, (DluRect{1, 2, 3, 4}));
      EXPECT_EQ(read[0].controls[0].style, cs::kReadOnly | cs::kMultiline);
    } else {
      // A refused document must leave the output as it was, here empty.
      EXPECT_TRUE(read.empty());
    }
  }
}

TEST(DialogUnits, ConvertWithTheFontsBaseUnitsRoundingToTheNearestPixel) {
  struct Case {
    DialogBaseUnits units;
    DluRect rect;
    Rect pixels;
  };
  // Position and size are rounded separately. In the second row 253 * 6 / 4 = 379.5 gives 380 and
  // 38 * 13 / 8 = 61.75 gives 62; in the last, -3 * 13 / 8 = -4.875 gives -5.
  const Case cases[] = {
      {{6, 13}, {7, 7, 29, 24}, Rect::FromSize(11, 11, 44, 39)},     // 7*6/4 = 10.5 rounds up
      {{6, 13}, {253, 38, 0, 0}, Rect::FromSize(380, 62, 0, 0)},
      {{7, 16}, {36, 20, 217, 11}, Rect::FromSize(63, 40, 380, 22)},
      {{6, 13}, {-2, -3, 4, 8}, Rect::FromSize(-3, -5, 6, 13)},      // negative units round away from zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DialogUnitsToPixels(c.rect, c.units), c.pixels) << c.rect.x << "," << c.rect.y;
  }
}

}  // namespace
}  // namespace ui
