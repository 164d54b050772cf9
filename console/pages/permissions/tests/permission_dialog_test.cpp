// The permission dialog in a real window under the offscreen platform, driven by scripted
// answers: every check of the entries with its message, the duplicate names of the server and
// the target, OK without a change, mutual CHAP switched off, and the labels aligned to their
// translated texts.
#include "console/pages/permissions/permission_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "console/model/connection.h"
#include "console/model/permission.h"
#include "console/model/target.h"
#include "console/pages/controls/resizer.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using Dialog = PermissionDialog;

// The shortest and the longest secret the dialog accepts. Their different lengths also show which
// of two secrets ended up in a field.
const std::string k12(12, 's'), k16(16, 's');
const HostID kServer("", "127.1.0.9", "3261");
constexpr char kTarget[] = "iqn.2026-12.local.lumivane:t";

// The permission is not entered in the connection's lists. The dialog writes into the object the
// returned pointer holds, so a test can read the result from it after the run.
SharedPtr<Permission> Existing(const std::string& target, const std::string& name, const std::string& secret,
                               const std::string& peerName = "", const std::string& peerSecret = "") {
  return SharedPtr<Permission>(
      new Permission("id-" + name, target, CHAPAuthenticationDescriptor(name, secret, peerName, peerSecret)));
}

// What a run gave: the result, the one message it showed (empty for none) and the permission.
struct Outcome {
  int result = 0;
  std::string message;
};

// GoogleTest builds a new fixture for each test, so connection, target and permissions start
// afresh and an edit in one test cannot reach the next.
class PermissionsDialog : public ::testing::Test {
 protected:
  // The console's services are prepared once for the whole suite, not per test, and the
  // notification manager is taken down after the last one.
  static void SetUpTestSuite() { controls_testing::PrepareConsole(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    // The targets are set before the permissions, so that the target exists when a permission
    // names it.
    connection_->SetTargets("<response><Target><TargetName>" + std::string(kTarget) +
                            "</TargetName></Target></response>");
    target_ = connection_->FindTarget(kTarget);
    ASSERT_NE(target_.Get(), nullptr);
    // The first permission names no target and so belongs to the server; the second belongs to the
    // target. The count of 1 below confirms the split, on which the duplicate-name cases rest.
    connection_->SetPermissions(
        "<response><Permission><Id>1</Id><chapLocalName>Everyone</chapLocalName><chapLocalSecret>" + k12 +
        "</chapLocalSecret></Permission><Permission><Id>2</Id><target>" + kTarget +
        "</target><chapLocalName>Only</chapLocalName><chapLocalSecret>" + k12 +
        "</chapLocalSecret></Permission></response>");
    ASSERT_EQ(target_->GetPermissionCount(), 1);
  }
  // Opens the dialog on `permission`, lets `act` type, presses OK (a message box answered OK);
  // a dialog that OK kept open is cancelled.
  Outcome Run(const SharedPtr<Permission>& permission, const SharedPtr<Target>& target,
              const std::function<void(Dialog&)>& act) {
    // DoModal blocks until the dialog ends, so everything done to the dialog is scripted
    // beforehand and runs from inside that call.
    ui::testing::ModalScript script;
    Dialog dialog(permission, connection_, target);
    script.AnswerDialog([&](ui::Dialog&) {
      ui::testing::TaskDialogAnswer ok;
      ok.button = ui::id::kOk;
      // Registered before OK is pressed, because the message box opens within that press. An
      // accepted entry shows no box, so its absence must not fail the script.
      script.AnswerTaskDialog(ok, ui::testing::kMayNotCome);
      act(dialog);
      dialog.PressButton(ui::id::kOk);
      // A refused entry leaves the dialog open with result 0, and DoModal would never return.
      // Cancelling makes a refusal read as kCancel; OK without a change gives kCancel too, and the
      // empty message tells the two apart.
      if (dialog.IsCreated() && dialog.result() == 0) dialog.EndDialog(ui::id::kCancel);
    });
    Outcome outcome;
    outcome.result = dialog.DoModal();
    const auto& shown = script.task_dialogs_shown();
    // One press of OK may show one message at most: the first failed check ends the checking.
    EXPECT_LE(shown.size(), 1u);
    if (!shown.empty()) {
      EXPECT_EQ(shown.back().title, "Permission Validation");
      // Both text parts are joined, so the expected messages need not say which part of the box
      // carries them.
      outcome.message = shown.back().main_instruction + shown.back().content;
    }
    return outcome;
  }

  SharedPtr<Connection> connection_{new Connection(kServer, {}, "root", {}, false)};
  SharedPtr<Target> target_;
};

// Returns the typing as a function for Run to call once the dialog is open. Leaving both the peer
// name and the peer secret empty means plain CHAP, and the peer fields are then not touched.
std::function<void(Dialog&)> Enter(const std::string& name, const std::string& secret, const std::string& confirm,
                                   const std::string& peerName = "", const std::string& peerSecret = "",
                                   const std::string& peerConfirm = "") {
  // Captures by value, because the function runs after the arguments, often temporaries, are gone.
  return [=](Dialog& d) {
    d.SetDlgItemText(Dialog::kEditLocalName, name);
    d.SetDlgItemText(Dialog::kEditLocalSecret, secret);
    d.SetDlgItemText(Dialog::kEditLocalConfirm, confirm);
    if (peerName.empty() && peerSecret.empty()) return;
    // A press toggles the box, so a box already checked must be left alone: pressing it would
    // switch mutual CHAP off. It comes before the peer texts because the peer fields are disabled
    // until the box is checked.
    if (d.IsDlgButtonChecked(Dialog::kCheckMutual) != 1) d.PressButton(Dialog::kCheckMutual);
    d.SetDlgItemText(Dialog::kEditPeerName, peerName);
    d.SetDlgItemText(Dialog::kEditPeerSecret, peerSecret);
    d.SetDlgItemText(Dialog::kEditPeerConfirm, peerConfirm);
  };
}

// Runs a table of entries through the dialog. Each refused case breaks one rule and keeps to the
// ones checked before it, so the message shows which check refused it.
TEST_F(PermissionsDialog, EveryCheckOfTheEntriesShowsItsMessage) {
  // One message serves both bounds, so the cases with 17 characters expect these texts as well.
  const std::string tooShortTarget = "Target CHAP Secret Length is incorrect, should be between 12 and 16 Symbols";
  const std::string tooShortPeer = "Initiator CHAP Secret Length is incorrect, should be between 12 and 16 Symbols";
  const std::string exists = "Permission using specified Name already exists";
  struct Case {
    const char* what;
    std::function<void(Dialog&)> act;
    // False opens the dialog with an empty target, as for a permission of the server; names are
    // then compared with the server's permissions only.
    bool onTarget;
    int result;
    std::string message;
  };
  // Length is counted in characters: the UTF-8 secret has 2 + 15 = 17 bytes but 16 characters, and
  // passes. The unconfirmed "secretSECRET" has 12 characters, so it gets past the length check and
  // fails only on letter case. Names, in contrast, are compared without regard to case: "oNLY"
  // collides with "Only".
  const Case cases[] = {
      {"16 characters", Enter("new", k16, k16), true, ui::id::kOk, ""},
      {"12 characters", Enter("new", k12, k12), true, ui::id::kOk, ""},
      {"11 characters", Enter("new", std::string(11, 's'), std::string(11, 's')), true, ui::id::kCancel, tooShortTarget},
      {"17 characters", Enter("new", std::string(17, 's'), std::string(17, 's')), true, ui::id::kCancel, tooShortTarget},
      {"16 characters of UTF-8", Enter("new", "\xc3\xa9" + std::string(15, 's'), "\xc3\xa9" + std::string(15, 's')),
       true, ui::id::kOk, ""},
      {"no name", Enter("", k12, k12), true, ui::id::kCancel, "Target CHAP Name is not set"},
      {"no secret", Enter("new", "", ""), true, ui::id::kCancel, "Target CHAP Secret is not set"},
      {"a confirmation in the other case", Enter("new", "secretSECRET", "SECRETsecret"), true, ui::id::kCancel,
       "Target CHAP Secret is not confirmed"},
      {"mutual without a name", Enter("new", k12, k12, "", k12, k12), true, ui::id::kCancel,
       "Initiator CHAP Name is not set"},
      {"mutual without a secret", Enter("new", k12, k12, "peer", "", ""), true, ui::id::kCancel,
       "Initiator CHAP Secret is not set"},
      {"a short mutual secret", Enter("new", k12, k12, "peer", "p", "p"), true, ui::id::kCancel, tooShortPeer},
      {"a long mutual secret", Enter("new", k12, k12, "peer", std::string(17, 'p'), std::string(17, 'p')), true,
       ui::id::kCancel, tooShortPeer},
      {"an unconfirmed mutual secret", Enter("new", k12, k12, "peer", k12, k16), true, ui::id::kCancel,
       "Initiator CHAP Secret is not confirmed"},
      {"the server's name in another case", Enter("EVERYONE", k12, k12), true, ui::id::kCancel, exists},
      {"the target's name in another case", Enter("oNLY", k12, k12), true, ui::id::kCancel, exists},
      {"the target's name for the server: only the server's count", Enter("only", k12, k12), false, ui::id::kOk, ""},
  };
  for (const Case& c : cases) {
    // A new object for each case, which never enters the connection's lists; that is why the name
    // "new" can be accepted several times without counting as a duplicate.
    const SharedPtr<Permission> permission(new Permission());
    const Outcome outcome = Run(permission, c.onTarget ? target_ : SharedPtr<Target>(), c.act);
    EXPECT_EQ(outcome.result, c.result) << c.what;
    EXPECT_EQ(outcome.message, c.message) << c.what;
    // No accepted case in the table fills the peer fields, so plain CHAP is the right type for all
    // of them.
    if (c.result == ui::id::kOk) {
      EXPECT_EQ(permission->GetAuthenticationType(), Permission::kTypeChap) << c.what;
    } else {
      EXPECT_TRUE(permission->IsEmpty()) << c.what << ": a refused entry writes nothing";
    }
  }
}

TEST_F(PermissionsDialog, AnEditedPermissionKeepsItsNameButTakesNoOthers) {
  // SetUp gave the target exactly one permission, so index 0 is "Only". It is the listed object
  // itself, not a copy built by Existing, so the duplicate check does meet it in the list.
  const SharedPtr<Permission> only = (*target_->GetPermissions())[0];
  // "ONLY" equals the listed name when case is ignored, so this passes only if the check leaves
  // out the permission being edited.
  EXPECT_EQ(Run(only, target_, Enter("ONLY", k16, k16)).result, ui::id::kOk) << "its own name in another case";
  EXPECT_EQ(only->GetData().GetLocalName(), "ONLY");
  EXPECT_EQ(only->GetData().GetLocalSecret(), k16);
  // The exception covers the permission's own name alone: "everyone" still collides with the
  // server's "Everyone".
  EXPECT_EQ(Run(only, target_, Enter("everyone", k16, k16)).message,
            "Permission using specified Name already exists");
  // The refused run leaves the name from the accepted run in place.
  EXPECT_EQ(only->GetData().GetLocalName(), "ONLY");
}

TEST_F(PermissionsDialog, AMutualPermissionOpensFilledAndOkWithoutAChangeCancels) {
  // Secrets of 12 and 16 characters, so that confirmations filled from the wrong secret would be
  // noticed.
  const SharedPtr<Permission> mutual = Existing(kTarget, "mutual", k12, "peer", k16);
  std::string title;
  std::string confirmations;
  const Outcome unchanged = Run(mutual, target_, [&](Dialog& d) {
    title = d.GetText();
    EXPECT_EQ(d.IsDlgButtonChecked(Dialog::kCheckMutual), 1);
    // The controls can be read only while the dialog is open, so their texts are copied out here
    // and compared after the run.
    confirmations = d.GetDlgItemText(Dialog::kEditLocalConfirm) + "/" + d.GetDlgItemText(Dialog::kEditPeerConfirm);
    EXPECT_TRUE(d.GetDlgItem(Dialog::kEditPeerName)->IsEnabled());
    EXPECT_TRUE(ui::testing::SaveScreenshot(d, controls_testing::ScreenshotPath("permission_dialog")));
  });
  // Nothing was typed, so OK ends as a cancel and without a message.
  EXPECT_EQ(unchanged.result, ui::id::kCancel);
  EXPECT_EQ(unchanged.message, "");
  EXPECT_EQ(title, "Edit Permission Item");
  EXPECT_EQ(confirmations, k12 + "/" + k16);

  // Unchecking mutual CHAP empties the peer values: the permission becomes plain CHAP.
  const Outcome unchecked = Run(mutual, target_, [](Dialog& d) {
    d.PressButton(Dialog::kCheckMutual);
    EXPECT_FALSE(d.GetDlgItem(Dialog::kEditPeerSecret)->IsEnabled());
  });
  EXPECT_EQ(unchecked.result, ui::id::kOk);
  EXPECT_EQ(mutual->GetAuthenticationType(), Permission::kTypeChap);
  EXPECT_EQ(mutual->GetData().GetPeerName(), "");
  EXPECT_EQ(mutual->GetData().GetPeerSecret(), "");

  // A new permission: its own title, the box unchecked and the peer fields off.
  Run(SharedPtr<Permission>(new Permission()), target_, [&](Dialog& d) {
    title = d.GetText();
    EXPECT_EQ(d.IsDlgButtonChecked(Dialog::kCheckMutual), 0);
    EXPECT_FALSE(d.GetDlgItem(Dialog::kEditPeerName)->IsEnabled());
  });
  EXPECT_EQ(title, "New Permission Item");
}

// The server lists a stored secret as one "*" per character, so a permission read back from it
// opens with masks in its secret edits: left alone they are no change, but a change that keeps
// a mask is refused until the secret is typed again, and nothing is written.
TEST_F(PermissionsDialog, AMaskedSecretReadFromTheServerMustBeTypedAgainBeforeAChange) {
  // The masks are 12 and 16 stars long, so both would pass the length check; a refusal must come
  // from recognising them as masks.
  const std::string mask12(12, '*'), mask16(16, '*');
  const std::string retype = "The server does not show stored secrets: enter the CHAP Secrets again to change this Permission";
  const std::string onlyStars =
      "The server shows stored secrets as stars: a CHAP Secret of stars only cannot be told from them, choose another Secret";
  const std::string stars13(13, '*'), stars14(14, '*');
  // Returns what it is given; passing a lambda through it turns the lambda into the std::function
  // that the table holds.
  const auto keep = [](std::function<void(Dialog&)> more) { return more; };
  struct Case {
    const char* what;
    std::function<void(Dialog&)> act;
    int result;
    std::string message;
    // For a refused case these are the values the permission started with, even where the case
    // typed new ones.
    std::string localSecret, peerName, peerSecret;  // the permission afterwards
  };
  // The typed stars number 13 and 14: within the allowed 12 to 16, but different from the stored
  // masks, so they count as a change and get the message about stars instead of the one asking to
  // type the secrets again.
  const Case cases[] = {
      {"nothing changed", keep([](Dialog&) {}), ui::id::kCancel, "", mask12, "peer", mask16},
      {"a new name over both masks",
       keep([](Dialog& d) { d.SetDlgItemText(Dialog::kEditLocalName, "renamed"); }), ui::id::kCancel, retype,
       mask12, "peer", mask16},
      {"the target secret typed, the initiator's mask kept", Enter("renamed", k12, k12, "peer", mask16, mask16),
       ui::id::kCancel, retype, mask12, "peer", mask16},
      {"the initiator secret typed, the target's mask kept", Enter("mutual", mask12, mask12, "peer", k16, k16),
       ui::id::kCancel, retype, mask12, "peer", mask16},
      {"both typed", Enter("renamed", k12, k12, "other", k16, k16), ui::id::kOk, "", k12, "other", k16},
      // Typed, but of stars only: read back it would be a mask again, and the permission unchangeable.
      {"a new target secret of stars only", Enter("renamed", stars13, stars13, "other", k16, k16), ui::id::kCancel,
       onlyStars, mask12, "peer", mask16},
      {"a new initiator secret of stars only", Enter("renamed", k12, k12, "other", stars14, stars14), ui::id::kCancel,
       onlyStars, mask12, "peer", mask16},
      {"mutual switched off and the target secret typed", keep([&](Dialog& d) {
         // Switching mutual CHAP off empties the peer values and the initiator's mask with them,
         // so typing the target secret alone is enough for OK.
         d.PressButton(Dialog::kCheckMutual);
         d.SetDlgItemText(Dialog::kEditLocalSecret, k16);
         d.SetDlgItemText(Dialog::kEditLocalConfirm, k16);
       }),
       ui::id::kOk, "", k16, "", ""},
  };
  for (const Case& c : cases) {
    // Built anew for each case, since an accepted one overwrites the masks the next case has to
    // start from.
    const SharedPtr<Permission> listed = Existing(kTarget, "mutual", mask12, "peer", mask16);
    const Outcome outcome = Run(listed, target_, c.act);
    EXPECT_EQ(outcome.result, c.result) << c.what;
    EXPECT_EQ(outcome.message, c.message) << c.what;
    EXPECT_EQ(listed->GetData().GetLocalSecret(), c.localSecret) << c.what;
    EXPECT_EQ(listed->GetData().GetPeerName(), c.peerName) << c.what;
    EXPECT_EQ(listed->GetData().GetPeerSecret(), c.peerSecret) << c.what;
  }
}

// Each label fits its text, and every edit starts 5 pixels right of the widest label and keeps
// the template's right edge: after the dialog's own alignment on opening, and again after one
// label became longer than the template left room for.
TEST_F(PermissionsDialog, EveryEditStartsFivePixelsRightOfTheLongestLabelAndKeepsItsRightEdge) {
  // No permission value is changed here, so the OK that Run presses afterwards ends the dialog
  // without a message.
  Run(Existing(kTarget, "mutual", k12, "peer", k16), target_, [](Dialog& d) {
    // The two arrays run in parallel: the label at an index belongs to the edit at the same index,
    // and the loop that pairs them below relies on it.
    constexpr int kLabels[] = {Dialog::kLabelLocalName, Dialog::kLabelLocalSecret, Dialog::kLabelLocalConfirm,
                               Dialog::kLabelPeerName, Dialog::kLabelPeerSecret, Dialog::kLabelPeerConfirm};
    constexpr int kEdits[] = {Dialog::kEditLocalName, Dialog::kEditLocalSecret, Dialog::kEditLocalConfirm,
                              Dialog::kEditPeerName, Dialog::kEditPeerSecret, Dialog::kEditPeerConfirm};
    // An edit's place in the template, converted from dialog units to pixels. Its right edge is
    // what every edit must keep; its left edge shows later whether the edits had to move.
    const ui::Rect templateEdit = d.MapDialogRect({100, 20, 170, 14});
    // Checks all labels and edits in their present state and returns the rightmost label edge, so
    // the caller can compare it with the template.
    const auto expectAligned = [&](const char* when) {
      int widest = 0;
      for (const int label : kLabels) {
        const ui::Window* shown = d.GetDlgItem(label);
        EXPECT_EQ(shown->GetRect().Width(), shown->GetTextExtent(shown->GetText()).width) << when << label;
        // This is a right edge, not a width, so the gap can be added to it directly to get the
        // left edge of the edits.
        widest = std::max(widest, shown->GetRect().right);
      }
      for (const int edit : kEdits) {
        EXPECT_EQ(d.GetDlgItem(edit)->GetRect().left, widest + Resizer::kGap) << when << edit;
        EXPECT_EQ(d.GetDlgItem(edit)->GetRect().right, templateEdit.right) << when << edit;
      }
      return widest;
    };
    // The first check comes before any Resizer of the test, so it covers the alignment the dialog
    // made itself on opening.
    expectAligned("opened: ");
    // Changing the text alone moves nothing; label and edits get their new places from Apply
    // below.
    d.SetDlgItemText(Dialog::kLabelPeerSecret, "Secret of the initiator for mutual authentication");
    Resizer resizer(&d);
    resizer.AddPair(Dialog::kLabelPeerSecret, Dialog::kEditPeerSecret);
    resizer.AddPair(Dialog::kLabelPeerSecret, Dialog::kEditLocalName);  // a label given twice keeps its first field
    // The bound is the length of both arrays. Each label is paired with its own edit here, so all
    // six rows take part in the alignment, including the ones whose label did not change.
    for (int i = 0; i < 6; ++i) resizer.AddPair(kLabels[i], kEdits[i]);
    resizer.Apply();
    // Proves that the long label really passes the template's left edge for the edits; with a
    // shorter text, edits that stayed where they were might pass unnoticed.
    EXPECT_GT(expectAligned("longer: "), templateEdit.left) << "the long label reaches past the template's edits";
  });
}

}  // namespace
