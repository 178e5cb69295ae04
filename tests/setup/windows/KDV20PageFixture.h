#pragma once
// A page of the KDV20 sheet on its own, on a set of the simulated KDV2x,
// with a sheet that records what the page asked of it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QTest>

#include "app/COnlineEdit.h"
#include "link/CControllerBus.h"
#include "parameters/CParameters.h"
#include "setup/windows/IKDV20Sheet.h"
#include "tests/app/FrameHarness.h"
#include "tests/sim/SimKdv2x.h"

namespace apptest {

inline constexpr int kAddress = 5;

// What a page asked of its sheet.
class SheetStub : public IKDV20Sheet {
public:
  void SetPageProgress(int slot, int percent) override {
    lastSlot = slot;
    lastPercent = percent;
  }
  void SetModified(bool on) override { modified = modified || on; }
  void SetAddress(std::uint8_t address) override { this->address = address; }
  void SetBusy(bool) override { ++busy; }
  void ClearBusy(bool) override { --busy; }
  void PageFailed() override { ++failures; }

  int lastSlot = 0;
  int lastPercent = -1;
  bool modified = false;
  std::optional<std::uint8_t> address;
  int busy = 0;
  int failures = 0;
};

// Where a user aims: the indicator of a box or radio, wherever the layout stretches its text.
inline void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2)); }

// A page on its own, on a set of the simulated KDV2x, online or offline.
class KDV20PagesTest : public ::testing::Test {
protected:
  KDV20PagesTest() : kdv("KDV20P", kAddress) {}

  void Connect(sim::SimKdv2x* second = nullptr) {
    h.line.Attach(kdv);
    if (second) h.line.Attach(*second);
    h.MakeFrame();
    ASSERT_TRUE(h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 20000));
    set = h.frame->Bus()->CopyCommandList(kAddress);
    ASSERT_NE(set, nullptr);
  }
  template <class Page>
  void Open(Page& page, bool online) {
    page.AttachParameters(set.get(), &sheet);
    page.SetOnline(online);
    page.show();
    ASSERT_TRUE(h.RunUntil([&] { return page.IsRead(); }, 5000));
    h.RunFor(50);
  }
  template <class T>
  T* Control(QWidget& page, int id) {
    return page.findChild<T*>(QString("id%1").arg(id));
  }
  std::size_t Heard() const { return kdv.Commands().size(); }
  // The commands since a point that change a value.
  std::vector<std::string> WritesSince(std::size_t from) const {
    std::vector<std::string> writes;
    for (std::size_t i = from; i < kdv.Commands().size(); ++i)
      if (kdv.Commands()[i].find('=') != std::string::npos) writes.push_back(kdv.Commands()[i]);
    return writes;
  }
  void Settle() { h.RunFor(300); }

  sim::SimKdv2x kdv;
  apptest::FrameHarness h;
  std::unique_ptr<CParameters> set;
  SheetStub sheet;
};

// Typing into an edit and leaving it.
inline void Type(COnlineEdit* edit, const char* text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace apptest
