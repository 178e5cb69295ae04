/*
 * Checks that FillPlainText leaves an editor as setPlainText would: new text, cursor at the start,
 * nothing to undo, and font, tabs and wrapping unchanged. The fixture prepares an editor with its
 * own look and an earlier edit, and the second test makes sure that typing and undo still work
 * afterwards.
 */
#include "app/FillPlainText.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

namespace {

// The editor as the program view and the recipe editor set theirs up, with text in it
// already, some of it undoable.
class FillPlainTextTest : public ::testing::Test {
protected:
  FillPlainTextTest() {
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font("Courier New");
    font.setPixelSize(13);
    font.setFixedPitch(true);
    editor.setFont(font);
    editor.setTabStopDistance(47);
    editor.resize(300, 200);
    editor.show();
    editor.setPlainText("old");
    // Typed keys leave an undo step and a modified document, so the tests can tell that both are
    // cleared.
    QTest::keyClicks(&editor, "er");
  }
  QPlainTextEdit editor;
};

TEST_F(FillPlainTextTest, TheTextReplacesAllAndTheEditorKeepsItsLook) {
  const QFont font = editor.document()->defaultFont();
  FillPlainText(editor, "MA 1\n\tJP 0\n");
  EXPECT_EQ(editor.toPlainText(), "MA 1\n\tJP 0\n");
  // Two newlines make three blocks, the last one empty.
  EXPECT_EQ(editor.blockCount(), 3);
  EXPECT_EQ(editor.textCursor().position(), 0);
  EXPECT_FALSE(editor.document()->isModified());
  EXPECT_FALSE(editor.document()->isUndoAvailable()) << "as after setPlainText";
  EXPECT_EQ(editor.document()->defaultFont(), font);
  EXPECT_EQ(editor.tabStopDistance(), 47);
  EXPECT_EQ(editor.lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST_F(FillPlainTextTest, AnEditAfterwardsIsSeenAndUndoneThroughTheEditor) {
  FillPlainText(editor, "MA 1\n");
  // Made after the fill, so it counts only the change from typing.
  QSignalSpy modified(&editor, &QPlainTextEdit::modificationChanged);
  QTest::keyClicks(&editor, "X");
  ASSERT_EQ(modified.count(), 1);
  EXPECT_TRUE(modified.front().front().toBool());
  EXPECT_EQ(editor.document()->firstBlock().text(), "XMA 1");
  editor.undo();
  EXPECT_EQ(editor.toPlainText(), "MA 1\n");
}

}  // namespace
