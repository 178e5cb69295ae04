/*
 * Holds a CSteadyScrollBar to the look of a plain QScrollBar: each change goes to both bars, and
 * the images grabbed from them must be equal. Both start with one shared style that counts
 * drawings per widget, so a test can also tell whether a grab drew the bar afresh or not.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include <QImage>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionComplex>
#include <QWidget>

#include "app/CSteadyScrollBar.h"

namespace {

// Counts how often each bar is drawn by the style.
class CountingStyle : public QProxyStyle {
public:
  CountingStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    if (control == CC_ScrollBar) ++drawn[widget];
    QProxyStyle::drawComplexControl(control, option, painter, widget);
  }
  mutable std::map<const QWidget*, int> drawn;
};

class SteadyScrollBarTest : public ::testing::Test {
protected:
  SteadyScrollBarTest() : steady(Qt::Vertical, &window), plain(Qt::Vertical, &window) {
    // The cast gives both entries one type; without it the loop cannot deduce a type for the
    // braced list.
    for (QScrollBar* bar : {static_cast<QScrollBar*>(&steady), &plain}) {
      bar->setStyle(&style);
      bar->setGeometry(bar == &plain ? 20 : 0, 0, 16, 300);
      bar->setRange(0, 100);
    }
    window.resize(60, 320);
    window.show();
  }
  void Both(const std::function<void(QScrollBar&)>& change) {
    change(steady);
    change(plain);
  }
  static QImage Shown(QScrollBar& bar) { return bar.grab().toImage(); }

  // Members go in reverse order: the bars leave window before it is destroyed, so it does not
  // delete them as its children, and both styles outlive the bars, which do not own them.
  CountingStyle style;
  std::unique_ptr<QStyle> windowsStyle{QStyleFactory::create("Windows")};
  QWidget window;
  CSteadyScrollBar steady;
  QScrollBar plain;
};

struct LookCase {
  const char* name;
  std::function<void(QScrollBar&)> change;
};

TEST_F(SteadyScrollBarTest, ShowsWhatAPlainBarShowsAfterEveryChange) {
  // Each case starts from the state the one before it left, so their order matters.
  const LookCase cases[] = {
      {"the value moves the slider", [](QScrollBar& b) { b.setValue(40); }},
      {"a value that keeps the slider's place", [](QScrollBar& b) { b.setValue(41); }},
      {"at the end", [](QScrollBar& b) { b.setValue(b.maximum()); }},
      {"the range grows with the value at its end",
       [](QScrollBar& b) {
         // The maximum goes up first because setValue clamps: with the maximum still 100, 5000
         // would end as 100.
         b.setMaximum(5000);
         b.setValue(5000);
       }},
      {"back at the start", [](QScrollBar& b) { b.setValue(0); }},
      {"nothing to scroll", [](QScrollBar& b) { b.setRange(0, 0); }},
      {"disabled",
       [](QScrollBar& b) {
         b.setRange(0, 100);
         b.setEnabled(false);
       }},
      {"enabled again", [](QScrollBar& b) { b.setEnabled(true); }},
      {"another palette",
       [](QScrollBar& b) {
         QPalette palette = b.palette();
         palette.setColor(QPalette::Button, Qt::red);
         b.setPalette(palette);
       }},
      {"resized", [](QScrollBar& b) { b.resize(16, 200); }},
      {"another style", [this](QScrollBar& b) { b.setStyle(windowsStyle.get()); }},
  };
  for (const LookCase& c : cases) {
    Both(c.change);
    EXPECT_EQ(Shown(steady), Shown(plain)) << c.name;
  }
}

TEST_F(SteadyScrollBarTest, ARepaintThatLooksTheSameIsNotDrawnAgain) {
  Both([](QScrollBar& b) {
    b.setMaximum(5000);
    b.setValue(5000);
  });
  Shown(steady);
  Shown(plain);
  const int steadyBefore = style.drawn[&steady];
  const int plainBefore = style.drawn[&plain];
  for (int lines = 5001; lines <= 5010; ++lines) {
    // A list growing at its end, followed to the end: the slider stays put.
    Both([&](QScrollBar& b) {
      b.setMaximum(lines);
      b.setValue(lines);
    });
    EXPECT_EQ(Shown(steady), Shown(plain));
  }
  // Ten drawings for ten grabs show that a grab really reaches the style, so the zero below is no
  // accident of the set-up.
  EXPECT_EQ(style.drawn[&plain] - plainBefore, 10);
  EXPECT_EQ(style.drawn[&steady] - steadyBefore, 0);

  Both([](QScrollBar& b) { b.setValue(0); });
  EXPECT_EQ(Shown(steady), Shown(plain));
  // Still counted from steadyBefore: none in the loop, then one for the jump from 5010 to 0.
  EXPECT_EQ(style.drawn[&steady] - steadyBefore, 1) << "a slider that moved is drawn";
}

}  // namespace
