/*
 * Lays out a program's text by hand and paints it page by page. Print is the centre: Measure turns
 * the size and resolution of the device into a PrintGeometry, SplitLines and Paginate cut the text
 * into pages, and PaintPage draws the chosen ones. PrintWithDialog and Preview each set up a
 * printer and end in Print. The geometry is in units of the device it was measured on, so it holds
 * for that device alone.
 */
#include "document/windows/CProgramPrinter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QAction>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QStyle>

namespace {

constexpr double kTwipsPerInch = 1440;
constexpr double kSideMargin = 567;  // twips
constexpr double kTopBottomMargin = 850;
constexpr double kTabStop = 941;
constexpr double kHeaderTop = 100;  // device units
constexpr int kHeaderHeight = 60;
// Pixel sizes of the editor font are meant for a screen of this resolution.
constexpr double kScreenDpi = 96;
// The preview takes most of the main window.
constexpr double kPreviewShare = 0.9;

// At 600 dpi the side margin of 567 twips gives 567 * 600 / 1440 = 236.25 device units.
double FromTwips(double twips, int dpi) { return twips * dpi / kTwipsPerInch; }

// At this resolution the header's 60 device units are a legible size.
void SetResolution(QPrinter& printer) { printer.setResolution(600); }

// Pages to paint, first and last counted from 0.
std::pair<int, int> ChosenPages(QPagedPaintDevice& device, int count) {
  // A paint device that is not a QPrinter carries no range, so it gets the whole text.
  auto* printer = dynamic_cast<QPrinter*>(&device);
  if (printer == nullptr || printer->printRange() != QPrinter::PageRange || printer->fromPage() < 1)
    return {0, count - 1};
  // The printer counts pages from 1. Pages 2 to 9 of a text of 5 give {1, 4}. A range past the
  // end, such as 7 to 9 of 5, gives {6, 4}, for which the loop in Print does not run.
  return {printer->fromPage() - 1, std::min(printer->toPage(), count) - 1};
}

// Tabs go to the editor's regular stops, counted from the left of the body.
void DrawLine(QPainter& painter, const QFontMetricsF& metrics, const QString& line, QPointF baseline, double tabStop) {
  double x = 0;
  for (const QString& piece : line.split('\t')) {
    painter.drawText(QPointF(baseline.x() + x, baseline.y()), piece);
    // Rounding down and adding one moves a text that ends exactly on a stop to the next one. With
    // stops every 100 units, a piece ending at 250 is followed at 300, and one ending at 300 is
    // followed at 400.
    x = (std::floor((x + metrics.horizontalAdvance(piece)) / tabStop) + 1) * tabStop;
  }
}

void PaintPage(QPainter& painter, const PrintGeometry& geometry, const PrintedPage& page, const QFont& bodyFont) {
  painter.setFont(CProgramPrinter::HeaderFont());
  const QRectF header(0, geometry.headerTop, geometry.area.width(), geometry.area.height() - geometry.headerTop);
  painter.drawText(header, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, page.header);
  const QRectF footer(0, 0, geometry.area.width(), geometry.area.bottom());
  painter.drawText(footer, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip, page.footer);

  painter.save();
  // A line wider than the body is cut off here and not wrapped, so one program line takes one
  // printed line and linesPerPage holds.
  painter.setClipRect(geometry.body);
  painter.setFont(bodyFont);
  const QFontMetricsF metrics(bodyFont, painter.device());
  // drawText takes the baseline, so the first line starts one ascent below the top; otherwise the
  // clip would cut it.
  QPointF baseline(geometry.body.left(), geometry.body.top() + metrics.ascent());
  for (const QString& line : page.lines) {
    DrawLine(painter, metrics, line, baseline, geometry.tabStop);
    baseline.ry() += geometry.lineHeight;
  }
  painter.restore();
}

}  // namespace

QFont CProgramPrinter::HeaderFont() {
  QFont font;
  font.setFamilies({"Eurostile Bold", "Eurostile"});
  // Where neither is installed, a plain sans serif.
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(kHeaderHeight);
  font.setBold(true);
  return font;
}

QFont CProgramPrinter::BodyFont(const QFont& editorFont) {
  QFont font = editorFont;
  // A pixel size would count as printer dots and come out tiny. 16 pixels become 16 * 72 / 96 = 12
  // points, which the device scales to its own resolution. A font set in points has a pixel size
  // of -1 and passes unchanged.
  if (font.pixelSize() > 0) font.setPointSizeF(font.pixelSize() * 72.0 / kScreenDpi);
  return font;
}

QStringList CProgramPrinter::SplitLines(const QString& text) {
  QStringList lines;
  QString line;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    // CR LF is one break, while a lone CR or LF is a break of its own: "a\r\rb" gives "a", an
    // empty line and "b".
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines << line;
    line.clear();
  }
  // A final line break starts no printed line.
  if (!line.isEmpty()) lines << line;
  return lines;
}

QString CProgramPrinter::HeaderText(const QDateTime& when, const QString& title) {
  // All three texts go into one arg call, so a "%1" within the title is not taken for a place to
  // fill.
  return QString("Date (mm/dd/yy): %1 - Time: %2 - Document: %3")
      .arg(when.toString("MM/dd/yy"), when.toString("HH:mm:ss"), title);
}

PrintGeometry CProgramPrinter::Measure(QPaintDevice& device, const QFont& editorFont) {
  PrintGeometry geometry;
  geometry.area = QRectF(0, 0, device.width(), device.height());
  geometry.headerTop = kHeaderTop;
  const QFontMetricsF header(HeaderFont(), &device);
  const double gap = header.height() / 2;
  const double side = FromTwips(kSideMargin, device.logicalDpiX());
  // The margins grow with the resolution, while the header font keeps its 60 units. With a header
  // height of 70 the header needs 100 + 70 + 35 = 205 units. At 600 dpi 850 twips are about 354
  // units and the margin decides; at 96 dpi they are about 57 and the header does.
  const double margin = FromTwips(kTopBottomMargin, device.logicalDpiY());
  // On a coarse device the header and footer would reach into the margins.
  const double top = std::max(margin, kHeaderTop + header.height() + gap);
  const double bottom = std::min(geometry.area.bottom() - margin, geometry.area.bottom() - header.height() - gap);
  geometry.body = QRectF(side, top, std::max(0.0, geometry.area.width() - 2 * side), std::max(0.0, bottom - top));
  geometry.lineHeight = QFontMetricsF(BodyFont(editorFont), &device).lineSpacing();
  geometry.tabStop = FromTwips(kTabStop, device.logicalDpiX());
  // Rounding down keeps a line that would be cut at the bottom off the page, and the minimum of 1
  // covers a body with no height.
  geometry.linesPerPage = std::max(1, static_cast<int>(std::floor(geometry.body.height() / geometry.lineHeight)));
  return geometry;
}

std::vector<PrintedPage> CProgramPrinter::Paginate(const QStringList& lines, int linesPerPage, const QString& title,
                                                   const QDateTime& when) {
  linesPerPage = std::max(1, linesPerPage);
  // Rounds up: 101 lines at 50 a page give (101 + 49) / 50 = 3 pages. An empty text still gets one
  // page, with only its header and footer.
  const int count = std::max<int>(1, (lines.size() + linesPerPage - 1) / linesPerPage);
  const QString header = HeaderText(when, title);
  std::vector<PrintedPage> pages;
  pages.reserve(count);
  for (int i = 0; i < count; ++i)
    pages.push_back({lines.mid(static_cast<qsizetype>(i) * linesPerPage, linesPerPage), header,
                     QString("Page %1 of %2").arg(i + 1).arg(count)});
  return pages;
}

int CProgramPrinter::Print(QPagedPaintDevice& device, const QString& text, const QFont& editorFont,
                           const QString& title, const QDateTime& when) {
  // A PDF takes its title from here, set before the first page.
  if (auto* printer = dynamic_cast<QPrinter*>(&device)) printer->setDocName(title);
  QPainter painter;
  // The result 0 means just this failure, since Paginate gives at least one page.
  if (!painter.begin(&device)) return 0;
  const PrintGeometry geometry = Measure(device, editorFont);
  const std::vector<PrintedPage> pages = Paginate(SplitLines(text), geometry.linesPerPage, title, when);
  const QFont bodyFont = BodyFont(editorFont);
  const auto [first, last] = ChosenPages(device, static_cast<int>(pages.size()));
  for (int i = first; i <= last; ++i) {
    // begin() has already opened the first page, so a new one is asked for only between pages.
    if (i > first) device.newPage();
    PaintPage(painter, geometry, pages[i], bodyFont);
  }
  painter.end();
  return static_cast<int>(pages.size());
}

void CProgramPrinter::SizeToRead(QPrintPreviewDialog& dialog, const QWidget* parent) {
  const QWidget* over = parent ? parent->window() : nullptr;
  QRect room = over ? over->geometry() : QRect(QPoint(0, 0), dialog.sizeHint());
  // A window may hang over the edge of its screen; centring on the visible part keeps the preview
  // in sight.
  if (const QScreen* screen = over ? over->screen() : dialog.screen()) room &= screen->availableGeometry();
  // A room of 1000 by 800 gives 900 by 720, unless the dialog needs more.
  const QSize size = (room.size() * kPreviewShare).expandedTo(dialog.minimumSizeHint());
  dialog.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, room));
  if (auto* preview = dialog.findChild<QPrintPreviewWidget*>()) preview->fitToWidth();
  // Its button shows the mode only when pressed; found under the text the
  // dialog gave it in the language in use.
  const QString fitWidth = QCoreApplication::translate("QPrintPreviewDialog", "Fit width");
  for (QAction* action : dialog.findChildren<QAction*>()) {
    if (action->text() == fitWidth) action->trigger();
  }
}

void CProgramPrinter::PrintWithDialog(QWidget* parent, const QString& text, const QFont& editorFont,
                                      const QString& title) {
  QPrinter printer;
  SetResolution(printer);
  QPrintDialog dialog(&printer, parent);
  if (dialog.exec() != QDialog::Accepted) return;
  Print(printer, text, editorFont, title, QDateTime::currentDateTime());
}

void CProgramPrinter::Preview(QWidget* parent, const QString& text, const QFont& editorFont, const QString& title) {
  QPrinter printer;
  SetResolution(printer);
  QPrintPreviewDialog dialog(&printer, parent);
  // The preview asks again when its page settings change, so each request measures and paginates
  // anew. The captured references hold because exec() returns only after the dialog has closed.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
    Print(*target, text, editorFont, title, QDateTime::currentDateTime());
  });
  SizeToRead(dialog, parent);
  dialog.exec();
}
