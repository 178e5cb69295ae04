/*
 * Checks CProgramPrinter from splitting text into lines up to the printed page. Table-driven tests
 * call the static text functions directly; the PDF tests print into a temporary folder, load the
 * file again and search its text; the picture tests render the first page and look for dark
 * pixels. The fixtures build on one another: SetUp prepares the printer, Print writes the file,
 * and Read has to load it before PageText has anything to give. Render runs that whole chain and
 * fills the geometry, origin and picture that the ink helpers rely on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>

#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrinter>
#include <QTemporaryDir>

#include "document/windows/CProgramPrinter.h"

namespace {

// Month, day, minute and second have one digit each, so the expected 03/07/26 and 14:05:09 also
// prove the zero padding, and hour 14 the 24-hour clock.
const QDateTime kWhen(QDate(2026, 3, 7), QTime(14, 5, 9));

// Measuring and printing both take this font; with two different ones the measured lines per page
// and body would not describe the printed page.
QFont EditorFont() {
  QFont font("Courier New");
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(13);
  return font;
}

struct SplitCase {
  const char* legend;
  const char* text;
  QStringList lines;
};

// GoogleTest finds this overload through the type's namespace and shows the legend in failures
// instead of the struct's raw bytes.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.legend; }

class ProgramPrinterLines : public ::testing::TestWithParam<SplitCase> {};

// A break ends a line rather than separating two, so "\r\n" alone gives one empty line while an
// empty text gives none.
TEST_P(ProgramPrinterLines, AreTheEditorsLines) {
  EXPECT_EQ(CProgramPrinter::SplitLines(GetParam().text), GetParam().lines);
}

// The legend becomes part of the test's name, so it has to be unique in the suite and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    CProgramPrinter, ProgramPrinterLines,
    ::testing::Values(SplitCase{"CrLf", "MA 100\r\nGO", {"MA 100", "GO"}},
                      SplitCase{"LfOnly", "MA 100\nGO", {"MA 100", "GO"}},
                      SplitCase{"LoneCr", "MA 100\rGO", {"MA 100", "GO"}},
                      SplitCase{"FinalBreakStartsNoLine", "MA 100\r\nGO\r\n", {"MA 100", "GO"}},
                      SplitCase{"EmptyLinesKept", "MA 100\r\n\r\n\nGO", {"MA 100", "", "", "GO"}},
                      SplitCase{"OnlyABreak", "\r\n", {""}},
                      SplitCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.legend); });

struct PaginateCase {
  const char* legend;
  int lines;
  int perPage;
  int pages;
  int linesOnLast;
};

void PrintTo(const PaginateCase& c, std::ostream* out) { *out << c.legend; }

class ProgramPrinterPages : public ::testing::TestWithParam<PaginateCase> {};

// The lines are numbered, so joining the pages again and comparing shows a line that was lost,
// doubled or moved across a page break.
TEST_P(ProgramPrinterPages, HoldEveryLineOnceInOrder) {
  const PaginateCase& c = GetParam();
  QStringList lines;
  for (int i = 0; i < c.lines; ++i) lines << QString("L%1").arg(i);
  const auto pages = CProgramPrinter::Paginate(lines, c.perPage, "Demo.qvd", kWhen);
  // This has to stop the test on a mismatch, because back() on an empty list of pages is
  // undefined.
  ASSERT_EQ(static_cast<int>(pages.size()), c.pages);
  EXPECT_EQ(pages.back().lines.size(), c.linesOnLast);
  QStringList joined;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // With perPage 0 the limit is still one line: three lines then make three pages of one line
    // each.
    EXPECT_LE(pages[i].lines.size(), std::max(1, c.perPage));
    EXPECT_EQ(pages[i].footer, QString("Page %1 of %2").arg(i + 1).arg(c.pages));
    EXPECT_EQ(pages[i].header, CProgramPrinter::HeaderText(kWhen, "Demo.qvd"));
    joined << pages[i].lines;
  }
  EXPECT_EQ(joined, lines);
}

// No lines still give one page, with header and footer. Otherwise the count rounds up: 11 lines at
// 10 a page are 10 + 1, and 25 are 10 + 10 + 5.
INSTANTIATE_TEST_SUITE_P(CProgramPrinter, ProgramPrinterPages,
                         ::testing::Values(PaginateCase{"EmptyTextIsOnePage", 0, 10, 1, 0},
                                           PaginateCase{"ExactlyFull", 10, 10, 1, 10},
                                           PaginateCase{"OneLineOver", 11, 10, 2, 1},
                                           PaginateCase{"ThreePages", 25, 10, 3, 5},
                                           PaginateCase{"NoRoomStillOneLineAPage", 3, 0, 3, 1}),
                         [](const auto& info) { return std::string(info.param.legend); });

TEST(CProgramPrinter, HeaderShowsDateTimeAndTitle) {
  EXPECT_EQ(CProgramPrinter::HeaderText(kWhen, "Demo.qvd"),
            "Date (mm/dd/yy): 03/07/26 - Time: 14:05:09 - Document: Demo.qvd");
  // A title is text, not a pattern.
  EXPECT_EQ(CProgramPrinter::HeaderText(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 0)), "100%1 %2.qvd"),
            "Date (mm/dd/yy): 12/31/99 - Time: 23:59:00 - Document: 100%1 %2.qvd");
}

// A printer writing to a PDF file that the test reads back.
class PdfPrint : public ::testing::Test {
protected:
  // The fixed paper size keeps the layout from depending on the default printer's paper.
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setOutputFileName(folder_.filePath("program.pdf"));
    printer_.setPageSize(QPageSize(QPageSize::A4));
  }

  // Measured rather than written as a number, since it depends on the font the system supplies;
  // the tests size their programs from it.
  int LinesPerPage() { return CProgramPrinter::Measure(printer_, EditorFont()).linesPerPage; }

  // The number makes each line findable in the PDF text. The last line ends with a break too,
  // which starts no further line, so the text has exactly the requested count.
  static QString Program(int lines) {
    QString text;
    for (int i = 0; i < lines; ++i) text += QString("\tMA %1\r\n").arg(i);
    return text;
  }

  int Print(const QString& text) { return CProgramPrinter::Print(printer_, text, EditorFont(), "Demo.qvd", kWhen); }

  // Uses EXPECT because an ASSERT cannot return from a function that has a result. Every call
  // loads the file anew into the shared pdf_.
  QPdfDocument& Read() {
    EXPECT_EQ(pdf_.load(printer_.outputFileName()), QPdfDocument::Error::None);
    return pdf_;
  }

  // Pages count from 0 here, while the footers count from 1.
  QString PageText(int page) { return pdf_.getAllText(page).text(); }

  // Declared first and so destroyed last: the document and the printer let go of the file before
  // the folder is removed.
  QTemporaryDir folder_;
  QPrinter printer_{QPrinter::HighResolution};
  QPdfDocument pdf_;
};

// Two full pages plus one line force a third page that holds just that line.
TEST_F(PdfPrint, ThreePagesEachWithHeaderAndTheirCount) {
  const int perPage = LinesPerPage();
  ASSERT_GT(perPage, 10);
  EXPECT_EQ(Print(Program(2 * perPage + 1)), 3);
  ASSERT_EQ(Read().pageCount(), 3);
  for (int page = 0; page < 3; ++page) {
    const QString text = PageText(page);
    EXPECT_TRUE(text.contains(QString("Page %1 of 3").arg(page + 1))) << text.toStdString();
    EXPECT_TRUE(text.contains("Document: Demo.qvd")) << text.toStdString();
    EXPECT_TRUE(text.contains("03/07/26")) << text.toStdString();
  }
  // Page breaks fall between the right lines.
  EXPECT_TRUE(PageText(0).contains(QString("MA %1").arg(perPage - 1)));
  // A search for a number would also match a longer one starting with it, but page one has only
  // smaller numbers: at 50 lines a page it ends with MA 49, so MA 50 cannot turn up by accident.
  EXPECT_FALSE(PageText(0).contains(QString("MA %1").arg(perPage)));
  EXPECT_TRUE(PageText(1).contains(QString("MA %1").arg(perPage)));
  EXPECT_TRUE(PageText(2).contains(QString("MA %1").arg(2 * perPage)));
}

TEST_F(PdfPrint, OneShortProgramIsPageOneOfOne) {
  EXPECT_EQ(Print("MA 100\r\nGO\r\n"), 1);
  ASSERT_EQ(Read().pageCount(), 1);
  const QString text = PageText(0);
  EXPECT_TRUE(text.contains("Page 1 of 1")) << text.toStdString();
  EXPECT_TRUE(text.contains("MA 100")) << text.toStdString();
}

TEST_F(PdfPrint, IsTitledWithTheDocumentsName) {
  // The literal is split after \xBC because the f that follows is a hex digit and would be read as
  // part of the escape.
  for (const QString& title : {QString("Demo.qvd"), QString::fromUtf8("Pr\xC3\xBC""fstand & Co.qvd")}) {
    CProgramPrinter::Print(printer_, "MA 100\r\n", EditorFont(), title, kWhen);
    EXPECT_EQ(Read().metaData(QPdfDocument::MetaDataField::Title).toString(), title);
    // Both titles print to the same file name, so the document is closed before the next round
    // writes it again.
    pdf_.close();
  }
}

// The range 2 to 5 runs past the end, so pages 2 and 3 are printed. The returned count and the
// footers still speak of all three.
TEST_F(PdfPrint, ThePrintersPageRangeLimitsThePagesButNotTheirCount) {
  printer_.setPrintRange(QPrinter::PageRange);
  printer_.setFromTo(2, 5);
  EXPECT_EQ(Print(Program(2 * LinesPerPage() + 1)), 3);
  ASSERT_EQ(Read().pageCount(), 2);
  EXPECT_TRUE(PageText(0).contains("Page 2 of 3"));
  EXPECT_TRUE(PageText(1).contains("Page 3 of 3"));
}

// The first printed page as a picture, with the body's place on it.
class PdfPicture : public PdfPrint {
protected:
  // Picture pixels per device unit of the printer: one pixel covers 4 units, so a tolerance of 3
  // pixels is 12 units.
  static constexpr double kScale = 0.25;

  void Render(const QString& text) {
    geometry_ = CProgramPrinter::Measure(printer_, EditorFont());
    Print(text);
    ASSERT_EQ(Read().pageCount(), 1);
    // Page sizes come in points, 72 to the inch. At 1200 dots an inch, a width of 595 points is
    // 595 * 1200 / 72 = 9917 units, or about 2479 pixels.
    page_ = pdf_.render(0, (pdf_.pagePointSize(0) * kScale * printer_.resolution() / 72.0).toSize());
    ASSERT_FALSE(page_.isNull());
    // The printer draws inside the paper's printable part.
    origin_ = printer_.pageLayout().paintRectPixels(printer_.resolution()).topLeft();
    const QPointF origin = origin_;
    // The body is measured from the corner of the printable part but the picture starts at the
    // paper's corner, so the offset is added before scaling.
    body_ = QRectF(geometry_.body.translated(origin).topLeft() * kScale, geometry_.body.size() * kScale);
  }

  // The page is rendered on a clear background.
  bool Inked(int x, int y) const {
    // A clear pixel can have gray 0 just like black, so darkness counts only where the pixel is
    // also opaque.
    const QRgb pixel = page_.pixel(x, y);
    return qAlpha(pixel) > 128 && qGray(pixel) < 128;
  }

  // Ink columns in the band of one body line, from left to right.
  std::vector<int> InkedColumns(int line) const {
    std::vector<int> columns;
    // The bottom row is excluded below, so the bands of neighbouring lines share no row.
    const int top = static_cast<int>(body_.top() + line * geometry_.lineHeight * kScale);
    const int bottom = static_cast<int>(body_.top() + (line + 1) * geometry_.lineHeight * kScale);
    for (int x = 0; x < page_.width(); ++x)
      for (int y = top; y < bottom; ++y)
        if (Inked(x, y)) {
          columns.push_back(x);
          // One dark pixel is enough; leaving the inner loop keeps each column in the list once.
          break;
        }
    return columns;
  }

  struct Ink {
    int y;
    int left;
    int right;
  };

  // Rows holding ink, from top to bottom, with their ink's extent.
  std::vector<Ink> InkedRows() const {
    std::vector<Ink> rows;
    for (int y = 0; y < page_.height(); ++y) {
      // -1 stands for no ink yet: the first dark pixel sets left, each one moves right, and a row
      // still at -1 is left out.
      Ink row{y, -1, -1};
      for (int x = 0; x < page_.width(); ++x)
        if (Inked(x, y)) {
          if (row.left < 0) row.left = x;
          row.right = x;
        }
      if (row.left >= 0) rows.push_back(row);
    }
    return rows;
  }

  // The middle of the ink of the rows from first to last.
  static double Middle(const std::vector<Ink>& rows, int first, int last) {
    // The start values are reversed so that the first matching row replaces both. The range has to
    // contain an inked row, or the result means nothing.
    int left = std::numeric_limits<int>::max();
    int right = -1;
    for (const Ink& row : rows)
      if (row.y >= first && row.y <= last) {
        left = std::min(left, row.left);
        right = std::max(right, row.right);
      }
    return (left + right) / 2.0;
  }

  // Set by Render. The geometry and origin_ are in device units, page_ and body_ in picture
  // pixels.
  PrintGeometry geometry_;
  QPointF origin_;
  QImage page_;
  QRectF body_;
};

TEST_F(PdfPicture, ALongLineStopsAtTheRightMargin) {
  Render(QString("MA ") + QString(400, 'X') + "\r\n");
  const std::vector<int> columns = InkedColumns(0);
  ASSERT_FALSE(columns.empty());
  EXPECT_NEAR(columns.front(), body_.left(), 3);
  EXPECT_LE(columns.back(), body_.right() + 1);
  // The lower bound matters as well: without it a line cut far too early would pass.
  EXPECT_GT(columns.back(), body_.right() - 10);
}

// The header's top at 100 device units, the footer on the drawing area's
// bottom, both centred on it; all in device units of the printer.
TEST_F(PdfPicture, HeaderAndFooterSitAtTheTopAndBottomCentred) {
  // An empty text still prints one page with nothing in its body, so the first inked row belongs
  // to the header and the last to the footer.
  Render("");
  const std::vector<Ink> rows = InkedRows();
  ASSERT_FALSE(rows.empty());
  // Reverses the mapping in Render, from a picture row back to device units inside the printable
  // part.
  const auto device = [&](double y) { return y / kScale - origin_.y(); };
  const int band = static_cast<int>(60 * kScale);
  const int headerRow = rows.front().y;
  const int footerRow = rows.back().y;
  // 1 / kScale is 4 device units, one picture pixel of rounding.
  EXPECT_GE(device(headerRow), 100 - 1 / kScale);
  EXPECT_LE(device(headerRow), 100 + 60);
  EXPECT_LE(device(footerRow), geometry_.area.bottom() + 1 / kScale);
  EXPECT_GE(device(footerRow), geometry_.area.bottom() - 60);
  const double middle = (origin_.x() + geometry_.area.width() / 2) * kScale;
  EXPECT_NEAR(Middle(rows, headerRow, headerRow + band), middle, 3);
  EXPECT_NEAR(Middle(rows, footerRow - band, footerRow), middle, 3);
}

// A leading tab moves the text to the first stop, and a tab after a short X leads to that same
// stop, not one full tab width beyond the X.
TEST_F(PdfPicture, TabsGoToTheEditorsStops) {
  Render("\tMA\r\nX\tGO\r\n");
  const double stop = body_.left() + geometry_.tabStop * kScale;
  const std::vector<int> indented = InkedColumns(0);
  ASSERT_FALSE(indented.empty());
  EXPECT_NEAR(indented.front(), stop, 3);
  const std::vector<int> second = InkedColumns(1);
  ASSERT_FALSE(second.empty());
  EXPECT_NEAR(second.front(), body_.left(), 3);
  // Skips the columns of the X, which lies left of the stop; the first column found is where GO
  // begins.
  const auto afterTab = std::find_if(second.begin(), second.end(), [&](int x) { return x > stop - 3; });
  ASSERT_NE(afterTab, second.end());
  EXPECT_NEAR(*afterTab, stop, 3);
}

}  // namespace
