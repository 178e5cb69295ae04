/*
 * Drives the parameter sheet through the document that owns it: command 1002 opens the sheet, and
 * the same command, the sheet's own close, the closing of the document or a change of controller
 * family takes it down. The tests look at this from two sides, the dialogs Qt still has on screen
 * and the document's HasSheet. Deferred deletions are delivered by hand before the checks, so that
 * these see the state after the dialog is gone. Prompts are announced to the harness before the
 * step that raises them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

#include "parameters/CParameters.h"
#include "setup/windows/CSetupSheetFactory.h"
#include "tests/document/windows/DocumentHarness.h"
#include "tests/sim/SimKdv2x.h"

namespace {

using apptest::DocumentHarness;

constexpr int kParms = 1002;

// Looks among Qt's own windows and not through the document, so a sheet that the document has let
// go of but left standing still counts as open. The title is matched by its start because the
// document's name follows it.
QDialog* OpenSheet() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->windowTitle().startsWith("KDV2xx Parameter Setup"))
      if (dialog->isVisible()) return dialog;
  return nullptr;
}

class DocumentSheetTest : public ::testing::Test {
protected:
  // The maker is set on the class and points into this fixture, so the destructor takes it back
  // before sheets is destroyed.
  DocumentSheetTest() { CQVDoc::SetSheetMaker(&sheets); }
  ~DocumentSheetTest() override { CQVDoc::SetSheetMaker(nullptr); }
  // A new document on the KDV2xx at address 0, its sheet open.
  void OpenNewDocumentsSheet(sim::SimKdv2x& kdv) {
    d.h.line.Attach(kdv);
    ASSERT_TRUE(d.Start());
    // The answer has to be waiting before 57600 runs, since that command asks while it makes the
    // document.
    d.h.questions.Expect("set to default", platform::Answer::Ok);
    d.Command(57600);
    d.Command(kParms);
    ASSERT_NE(OpenSheet(), nullptr);
  }
  CSetupSheetFactory sheets;
  DocumentHarness d;
};

TEST_F(DocumentSheetTest, ParmsOpensTheDocumentsSheetAndASecondParmsClosesIt) {
  sim::SimKdv2x kdv("KDV20P", 0);
  d.h.line.Attach(kdv);
  ASSERT_TRUE(d.Start());
  DocumentHarness::Write(d.Path("prog.txt"), "MA 1\r\n");
  ASSERT_TRUE(d.documents->OpenDocument(d.Path("prog.txt")));
  d.h.frame->UpdateCommands();
  EXPECT_FALSE(d.h.frame->Command(kParms)->isEnabled()) << "an imported text has no set to edit";

  d.h.questions.Expect("set to default", platform::Answer::Ok);
  d.Command(57600);
  d.h.frame->UpdateCommands();
  ASSERT_TRUE(d.h.frame->Command(kParms)->isEnabled());
  d.Command(kParms);
  QDialog* sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->windowTitle(), "KDV2xx Parameter Setup for Program1");
  EXPECT_TRUE(d.Doc()->HasSheet());

  d.Command(kParms);
  // A deleteLater waits for the event loop; delivering it here lets the checks run with the dialog
  // destroyed and not merely hidden.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(OpenSheet(), nullptr);
  EXPECT_FALSE(d.Doc()->HasSheet());

  // The sheet goes with its document.
  d.Command(kParms);
  ASSERT_NE(OpenSheet(), nullptr);
  d.Command(57602);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(OpenSheet(), nullptr);
}

// Its own Close takes the sheet down later; the document, never told, must not
// reach it after, and Parms opens a sheet again at once.
TEST_F(DocumentSheetTest, ASheetClosedByItselfIsForgottenByItsDocument) {
  sim::SimKdv2x kdv("KDV20P", 0);
  ASSERT_NO_FATAL_FAILURE(OpenNewDocumentsSheet(kdv));
  OpenSheet()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(OpenSheet(), nullptr);
  EXPECT_FALSE(d.Doc()->HasSheet());
  d.h.frame->UpdateCommands();
  EXPECT_FALSE(d.h.frame->Command(kParms)->isChecked());

  d.Command(kParms);
  EXPECT_NE(OpenSheet(), nullptr) << "one Parms opens it again";
  EXPECT_TRUE(d.Doc()->HasSheet());
  d.Command(57602);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(d.documents->Windows().empty());
  EXPECT_EQ(OpenSheet(), nullptr);
}

// A new family deletes the set the sheet shows: the sheet closes with it,
// and Parms then opens the new family's sheet on the new set.
TEST_F(DocumentSheetTest, ANewFamilyClosesTheSheetOfTheOldSet) {
  sim::SimKdv2x kdv("KDV20P", 0);
  ASSERT_NO_FATAL_FAILURE(OpenNewDocumentsSheet(kdv));
  CParameters* old = d.Doc()->Parameters();

  // Yes lets the change of family go on; Ok takes the notice that follows once the new set has its
  // defaults.
  d.h.questions.Expect("Are you sure you wish to change controller type?", platform::Answer::Yes);
  d.h.questions.Expect("Default parameters has be loaded.", platform::Answer::Ok);
  d.Doc()->ChangeControllerType("TQN3x");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_NE(d.Doc()->Parameters(), nullptr);
  EXPECT_EQ(d.Doc()->Parameters()->GetFamily(), "TQN3x");
  EXPECT_EQ(OpenSheet(), nullptr) << "no sheet shows the set that went";
  EXPECT_FALSE(d.Doc()->HasSheet());

  d.Command(kParms);
  EXPECT_TRUE(d.Doc()->HasSheet()) << "the new family's sheet";
  EXPECT_NE(d.Doc()->Parameters(), old);
  // The family change left the document modified, so closing it asks; No drops the changes and
  // lets the close go through.
  d.h.questions.Expect("Save changes to Program1?", platform::Answer::No);
  d.Command(57602);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(d.documents->Windows().empty());
}

}  // namespace
