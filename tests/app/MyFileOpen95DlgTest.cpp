/*
 * Drives the file dialog without a user: the tests write small files into a temporary folder, emit
 * currentChanged as if a file had been highlighted, and read the description field. An opening
 * dialog fills that read-only field from the second line of the file, while a saving dialog leaves
 * it editable and copies it to m_szDescription on accept. The dialog is shown before the field is
 * looked at, since show carries m_szDescription into it.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <fstream>

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/CMyFileOpen95Dlg.h"

namespace {

class MyFileOpen95DlgTest : public ::testing::Test {
protected:
  // A file of the test folder with these bytes.
  QString File(const char* name, const std::string& bytes) {
    const QString path = folder.filePath(name);
    // Binary mode keeps \r\n and \n as the case gives them. The unnamed stream closes at the end
    // of this statement, so the bytes are on disk before the path is handed out.
    std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary) << bytes;
    return path;
  }
  static QLineEdit* Description(CMyFileOpen95Dlg& dialog) { return dialog.findChild<QLineEdit*>("id1109"); }

  QTemporaryDir folder;
};

struct DescriptionCase {
  const char* legend;
  std::string bytes;
  const char* shown;  // UTF-8
};

// Test names in the report carry the legend, not the bytes.
void PrintTo(const DescriptionCase& c, std::ostream* out) { *out << c.legend; }

class OpenDescription : public MyFileOpen95DlgTest, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(OpenDescription, ShowsTheSecondLineAfterItsFirstFiveCharacters) {
  const DescriptionCase& c = GetParam();
  CMyFileOpen95Dlg dialog(true, "set", "", "Parameter sets (*.set)");
  dialog.show();
  emit dialog.currentChanged(File("a.set", c.bytes));
  EXPECT_EQ(Description(dialog)->text(), QString::fromUtf8(c.shown)) << c.legend;
}

// From NAME=Axis 1 the five characters NAME= go and Axis 1 is left; NAME alone has four, so
// nothing is shown. The byte e9 must come out as the one character é, written here as two bytes of
// UTF-8.
INSTANTIATE_TEST_SUITE_P(
    CMyFileOpen95Dlg, OpenDescription,
    ::testing::Values(
        DescriptionCase{"CarriageReturnLines", "KDV2x set\r\nNAME=Axis 1\r\nKP=1.0\r\n", "Axis 1"},
        DescriptionCase{"NewlineLines", "KDV2x set\nNAME=Axis 1\n", "Axis 1"},
        DescriptionCase{"NoLineEnd", "KDV2x set\nNAME=Axis 2", "Axis 2"},
        DescriptionCase{"ShortSecondLine", "KDV2x set\nNAME\n", ""},
        DescriptionCase{"OneLineOnly", "KDV2x set\n", ""},
        DescriptionCase{"EmptyFile", "", ""},
        DescriptionCase{"LongLinesAreCut", std::string(150, 'h') + "\nNAME=" + std::string(120, 'n') + "\n",
                        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"},
        DescriptionCase{"Latin1", "set\nNAME=Ach\xe9\n", "Ach\xc3\xa9"}),
    [](const auto& info) { return std::string(info.param.legend); });

TEST_F(MyFileOpen95DlgTest, WhatCannotBeReadLeavesTheField) {
  CMyFileOpen95Dlg dialog(true, "set", "", "Parameter sets (*.set)");
  dialog.show();
  // A readable file goes first, so that a field left alone can be told from one that was emptied.
  emit dialog.currentChanged(File("a.set", "x\nNAME=Axis 1\n"));
  emit dialog.currentChanged(folder.filePath("missing.set"));
  emit dialog.currentChanged(folder.path());
  const QString locked = File("locked.set", "x\nNAME=Locked\n");
  QFile::setPermissions(locked, QFileDevice::Permissions());
  // Permissions do not stop every user.
  if (!std::ifstream(QFile::encodeName(locked).toStdString()).is_open()) emit dialog.currentChanged(locked);
  EXPECT_EQ(Description(dialog)->text(), "Axis 1");
}

TEST_F(MyFileOpen95DlgTest, OpeningShowsTheDescriptionOnlyForReading) {
  CMyFileOpen95Dlg open(true, "set", "", "Parameter sets (*.set)");
  EXPECT_EQ(open.m_szDescription, "No name");
  open.m_szDescription = "Given";
  open.show();
  EXPECT_EQ(Description(open)->text(), "Given");
  EXPECT_TRUE(Description(open)->isReadOnly());

  CMyFileOpen95Dlg save(false, "set", "", "Parameter sets (*.set)");
  save.show();
  EXPECT_EQ(Description(save)->text(), "No name");
  EXPECT_FALSE(Description(save)->isReadOnly());
}

TEST_F(MyFileOpen95DlgTest, SavingNeverReadsFiles) {
  CMyFileOpen95Dlg save(false, "set", "", "Parameter sets (*.set)");
  save.show();
  // The same bytes would show Axis 1 in an opening dialog.
  emit save.currentChanged(File("a.set", "x\nNAME=Axis 1\n"));
  EXPECT_EQ(Description(save)->text(), "No name");
}

TEST_F(MyFileOpen95DlgTest, ConfirmingTakesTheFieldUpTo4095Characters) {
  CMyFileOpen95Dlg save(false, "set", "", "Parameter sets (*.set)");
  save.setDirectory(folder.path());
  // The folder is fresh and new.set is not in it, so accept meets no question about overwriting.
  save.selectFile("new.set");
  save.show();
  Description(save)->setText(QString(5000, 'd'));
  save.accept();
  EXPECT_EQ(save.result(), QDialog::Accepted);
  EXPECT_EQ(save.m_szDescription, std::string(4095, 'd'));
  EXPECT_EQ(save.selectedFiles().value(0), QDir(folder.path()).filePath("new.set"));
}

}  // namespace
