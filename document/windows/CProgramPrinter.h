#pragma once
#include <vector>

#include <QDateTime>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QPaintDevice;
class QPrintPreviewDialog;
class QWidget;

// One printed page of a program: its body lines and the texts above and below them.
struct PrintedPage {
  QStringList lines;
  QString header;
  QString footer;
};

// Where a page's parts go, in device units of one printer.
struct PrintGeometry {
  QRectF area;  // the drawing area
  QRectF body;
  double headerTop = 0;
  double lineHeight = 1;
  double tabStop = 1;
  int linesPerPage = 1;
};

// Prints a program's text with a dated header and a page footer, laid out by
// hand so that nothing but these two marks the pages.
class CProgramPrinter {
public:
  // The document's print font, for a device of any resolution.
  static QFont HeaderFont();
  // The editor font as the printer draws it.
  static QFont BodyFont(const QFont& editorFont);

  static QStringList SplitLines(const QString& text);
  static QString HeaderText(const QDateTime& when, const QString& title);
  static PrintGeometry Measure(QPaintDevice& device, const QFont& editorFont);
  static std::vector<PrintedPage> Paginate(const QStringList& lines, int linesPerPage, const QString& title,
                                           const QDateTime& when);

  // Paints every page (only the chosen range when the device is a printer
  // told so); the number of pages of the whole text.
  static int Print(QPagedPaintDevice& device, const QString& text, const QFont& editorFont, const QString& title,
                   const QDateTime& when);

  // The view's Print and Print Preview commands.
  static void PrintWithDialog(QWidget* parent, const QString& text, const QFont& editorFont, const QString& title);
  static void Preview(QWidget* parent, const QString& text, const QFont& editorFont, const QString& title);
  // Most of parent's window, centred on it, the page fitted to the width.
  static void SizeToRead(QPrintPreviewDialog& dialog, const QWidget* parent);
};
