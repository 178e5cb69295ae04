/*
 * Compares the status list's own row drawing with Qt's standard item delegate, pixel by pixel and
 * size by size. The fixture fills a real status window with awkward lines; the tests render or
 * measure them with the window's delegate and again with a QStyledItemDelegate, which serves as
 * the reference.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "app/CStatusDlg.h"

namespace {

// Rows the glyphs draw and rows left to the style: controls, a soft hyphen, a
// letter beyond Latin-1, a line too long for its row.
const QStringList kLines = {
    "P=000123",
    "",
    QString::fromUtf8("größe äöü ÿ ½ ©"),
    "        x  y",
    "Sent: (parens) [brackets] {braces} ~^`|\\ \"quoted\" 'single'",
    QString("ctl") + QChar(1) + "x",
    QString("soft") + QChar(0xAD) + "hyphen",
    QString::fromUtf8("€ euro"),
    QString(400, 'W'),
    "last",
};

QImage Rows(QListWidget& list) {
  list.viewport()->update();
  return list.viewport()->grab().toImage();
}

// Counts pixels that differ. Images of unequal size give -1, which fails a comparison with 0 and
// keeps the loop from reading outside the smaller one.
int DifferingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int differ = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y);
  return differ;
}

class StatusLineDelegateTest : public ::testing::Test {
protected:
  StatusLineDelegateTest() : window(nullptr, nullptr) {
    window.resize(700, 400);
    window.show();
    window.AddOutput(kLines.join("\r\n"));
    list = window.Output();
    // Row 3 is selected and row 4 is current; NoUpdate keeps the second call from moving the
    // selection, so both states are drawn, on different rows.
    list->item(3)->setSelected(true);
    list->setCurrentRow(4, QItemSelectionModel::NoUpdate);
    QApplication::processEvents();
  }
  CStatusDlg window;
  QListWidget* list = nullptr;
};

// A style sheet draws rows its own way, so its rows are left to it.
TEST_F(StatusLineDelegateTest, RowsLookAsTheStyleDrawsThem) {
  for (const char* sheet : {"", "QListView::item { color: red; padding-left: 3px; }"}) {
    list->setStyleSheet(sheet);
    // An offset of 150 shows rows whose left part is cut off, which the wide line of 400 letters
    // makes possible.
    for (const int scrolled : {0, 150}) {
      list->horizontalScrollBar()->setValue(scrolled);
      const QImage drawn = Rows(*list);
      // The list does not own its delegate, so the reference may live on the stack, but the
      // window's own must be back in place before styled goes out of scope.
      QAbstractItemDelegate* ours = list->itemDelegate();
      QStyledItemDelegate styled;
      list->setItemDelegate(&styled);
      const QImage expected = Rows(*list);
      list->setItemDelegate(ours);
      EXPECT_EQ(DifferingPixels(drawn, expected), 0) << "scrolled by " << scrolled << ", sheet " << sheet;
    }
  }
}

TEST_F(StatusLineDelegateTest, RowsAreAsLargeAsTheStyleMakesThem) {
  // The option is filled by hand with the list's font and alignment, and the same one goes to both
  // delegates, so a difference in size can only come from them.
  QStyleOptionViewItem option;
  option.initFrom(list);
  option.widget = list;
  option.font = list->font();
  option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  QStyledItemDelegate styled;
  for (int row = 0; row < list->count(); ++row) {
    const QModelIndex index = list->model()->index(row, 0);
    EXPECT_EQ(list->itemDelegate()->sizeHint(option, index), styled.sizeHint(option, index)) << row;
  }
}

}  // namespace
