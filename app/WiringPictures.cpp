/*
 * Draws an RS232 and an RS485 wiring diagram and lays out a help dialog around such a picture.
 * Each diagram is drawn in fixed pixel coordinates on a Canvas, by helpers that set the pen and
 * brush they need. Later calls cover earlier ones, so boxes come before the labels in them and
 * wires before the pins at their ends.
 */
#include "app/WiringPictures.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/DialogButtons.h"

namespace {

const QColor kSignal(0, 0, 160);
const QColor kGround(0, 0, 0);
const QColor kJumper(200, 0, 0);

// A white picture with a painter set up for line drawings.
struct Canvas {
  Canvas(int width, int height) : pixmap(width, height) {
    pixmap.fill(Qt::white);
    painter.begin(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(QApplication::font());
  }
  QPixmap Finish() {
    // Painting ends before the pixmap is handed out, so nothing more can be drawn on this canvas
    // afterwards.
    painter.end();
    return pixmap;
  }
  // Declared before the painter, so it is destroyed after it: a painter still active then must
  // find its device alive.
  QPixmap pixmap;
  QPainter painter;
};

void Box(QPainter& p, const QRect& rect, const QString& title, Qt::Alignment titleAt) {
  p.setPen(QPen(Qt::darkGray, 1.5));
  p.setBrush(QColor(240, 240, 232));
  p.drawRoundedRect(rect, 6, 6);
  p.setPen(Qt::black);
  QFont bold = p.font();
  bold.setBold(true);
  // Keeps the bold font to the title; labels drawn later go on in the plain one.
  p.save();
  p.setFont(bold);
  p.drawText(rect.adjusted(6, 4, -6, -4), static_cast<int>(Qt::AlignHCenter | titleAt), title);
  p.restore();
}

void Pin(QPainter& p, const QPoint& at) {
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  // The white fill hides the end of a wire drawn earlier, which leaves an open ring 6 pixels
  // across.
  p.drawEllipse(at, 3, 3);
}

void Dot(QPainter& p, const QPoint& at, const QColor& colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(at, 3, 3);
}

void Wire(QPainter& p, const QColor& colour, std::initializer_list<QPoint> points) {
  p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(std::data(points), static_cast<int>(points.size()));
}

void Label(QPainter& p, const QRect& rect, Qt::Alignment align, const QString& text) {
  p.setPen(Qt::black);
  p.drawText(rect, static_cast<int>(align | Qt::AlignVCenter), text);
}

}  // namespace

QPixmap Rs232Wiring() {
  Canvas c(480, 220);
  QPainter& p = c.painter;
  const QRect pc(10, 30, 180, 160);
  const QRect drive(320, 30, 150, 160);
  Box(p, pc, "Computer\nCOM port, 9-pin D-sub", Qt::AlignTop);
  Box(p, drive, "First controller", Qt::AlignBottom);

  struct Side {
    int y;
    const char* text;
  };
  // The wires below repeat these heights as plain numbers, so a pin that moves needs its wire
  // moved too.
  const Side pcPins[] = {{90, "2  RxD"}, {120, "3  TxD"}, {150, "5  GND"}};
  const Side drivePins[] = {{60, "1  TxD"}, {90, "2  RxD"}, {120, "3  RS232 select"}, {150, "7  GND"}};
  // QRect::right() is left + width - 1, here 189, so the box edge lies one further, at 190.
  const int pcX = pc.right() + 1;
  const int driveX = drive.left();

  // The two data wires climb in columns of their own, x 235 and 275. In a shared column they would
  // touch at y 90, where the first starts and the second ends.
  Wire(p, kSignal, {{pcX, 90}, {235, 90}, {235, 60}, {driveX, 60}});
  Wire(p, kSignal, {{pcX, 120}, {275, 120}, {275, 90}, {driveX, 90}});
  Wire(p, kGround, {{pcX, 150}, {driveX, 150}});
  // The link between pin 3 and pin 7, inside the connector.
  Wire(p, kJumper, {{driveX, 120}, {driveX + 14, 120}, {driveX + 14, 150}, {driveX, 150}});

  for (const Side& pin : pcPins) {
    Pin(p, {pcX, pin.y});
    Label(p, QRect(pc.left(), pin.y - 10, pc.width() - 12, 20), Qt::AlignRight, pin.text);
  }
  for (const Side& pin : drivePins) {
    Pin(p, {driveX, pin.y});
    // Starts 22 pixels inside the box, clear of the jumper, which reaches 14 pixels in.
    Label(p, QRect(driveX + 22, pin.y - 10, drive.width() - 24, 20), Qt::AlignLeft, pin.text);
  }
  Label(p, QRect(0, 195, 480, 20), Qt::AlignHCenter, "RxD to TxD, TxD to RxD");
  return c.Finish();
}

QPixmap Rs485Wiring() {
  Canvas c(530, 250);
  QPainter& p = c.painter;
  const QRect adapter(10, 10, 120, 100);
  Box(p, adapter, "RS485 adapter", Qt::AlignTop);
  struct Line {
    int y;
    const char* name;
    int pinOffset;  // of the controller pin on this line
    QColor colour;
  };
  // The offsets 58, 94 and 130 are those of A, B and GND in pins below; both tables must change
  // together.
  const Line lines[] = {{45, "A", 58, kSignal}, {65, "B", 94, kSignal}, {85, "GND", 130, kGround}};
  const QRect units[] = {QRect(160, 140, 160, 95), QRect(350, 140, 160, 95)};
  const char* const unitNames[] = {"Unit 1", "Last unit"};
  const int top = units[0].top();

  for (const Line& line : lines) {
    // The line runs on to the last unit's pin: for A from x 130 to 350 + 58 = 408.
    Wire(p, line.colour, {{adapter.right() + 1, line.y}, {units[1].left() + line.pinOffset, line.y}});
    for (const QRect& unit : units) {
      const int x = unit.left() + line.pinOffset;
      Wire(p, line.colour, {{x, line.y}, {x, top}});
      // The dot tells a join from a crossing: A's drop at x 218 also passes the B and GND lines,
      // without a dot.
      Dot(p, {x, line.y}, line.colour);
    }
  }
  // Drawn before the pins, whose lower halves a later box would paint over.
  for (int i = 0; i < 2; ++i) Box(p, units[i], unitNames[i], Qt::AlignBottom);

  const struct {
    int offset;
    const char* number;
    // Term has no entry in lines, so no drop leads to it.
    const char* name;
  } pins[] = {{22, "8", "Term"}, {58, "4", "A"}, {94, "5", "B"}, {130, "7", "GND"}};
  for (const QRect& unit : units) {
    for (const auto& pin : pins) {
      const int x = unit.left() + pin.offset;
      Pin(p, {x, top});
      Label(p, QRect(x - 18, top + 6, 36, 18), Qt::AlignHCenter, pin.number);
      Label(p, QRect(x - 18, top + 22, 36, 18), Qt::AlignHCenter, pin.name);
    }
  }
  for (const Line& line : lines) {
    Pin(p, {adapter.right() + 1, line.y});
    Label(p, QRect(adapter.left(), line.y - 10, adapter.width() - 10, 20), Qt::AlignRight, line.name);
  }

  // The terminator: pin 8 to line A on the last unit only.
  const int last = units[1].left();
  // Climbs from pin 8 at x 372 to y 120, then across to A's drop at x 408, below all three bus
  // lines.
  Wire(p, kJumper, {{last + 22, top}, {last + 22, 120}, {last + 58, 120}});
  Dot(p, {last + 58, 120}, kJumper);
  Label(p, QRect(last - 40, 112, 56, 16), Qt::AlignRight, "link");
  Label(p, QRect(units[0].right(), 175, units[1].left() - units[0].right(), 20), Qt::AlignHCenter, ". . .");
  return c.Finish();
}

void LayOutWiringHelp(QDialog& dialog, const QPixmap& picture, const char* note) {
  // The labels are made without a parent; the dialog becomes their parent through its layout.
  auto* image = new QLabel;
  image->setObjectName("wiring");
  image->setPixmap(picture);
  image->setFrameShape(QFrame::Box);
  auto* text = new QLabel(note);
  text->setWordWrap(true);
  auto* close = new QPushButton("Close");
  close->setObjectName("IDOK");
  // Works before the button is in the layout, because SetDefaultButton itself makes the dialog its
  // parent.
  SetDefaultButton(dialog, *close);
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(close);
  // Installs itself as the dialog's layout, so the dialog must not have one yet.
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(image);
  layout->addWidget(text);
  layout->addLayout(bottom);
}
