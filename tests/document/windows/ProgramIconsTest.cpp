#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>

#include "document/windows/CDocumentManager.h"
#include "document/windows/CQVChildFrame.h"
#include "tests/document/windows/DocumentHarness.h"

namespace {

QImage Picture(const QIcon& icon) { return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32); }

QImage Resource(const char* name) { return QImage(QString::fromLatin1(name)).convertToFormat(QImage::Format_ARGB32); }

// Not the toolkit's picture, nor none: the program's on the main window, the
// program document's on each document window.
TEST(ProgramIcons, TheMainWindowShowsTheProgramsAndADocumentWindowTheDocumentTypes) {
  apptest::DocumentHarness d;
  ASSERT_TRUE(d.Start());
  d.documents->NewDocument();
  ASSERT_NE(d.Window(), nullptr);
  const QImage program = Resource(":/qv.xpm");
  const QImage document = Resource(":/qvdoc.xpm");
  ASSERT_FALSE(program.isNull());
  ASSERT_FALSE(document.isNull());
  EXPECT_NE(program, document);
  EXPECT_EQ(Picture(d.h.frame->windowIcon()), program);
  EXPECT_EQ(Picture(d.Window()->windowIcon()), document);
}

}  // namespace
