#pragma once
#include <functional>

#include <QWidget>

#include "setup/CProgressStripModel.h"

// The strip above the tabs, drawn from its model; the selected tab decides
// which row a page's bar takes. A strip of one row draws only its first slots.
class CKDV20ProgressStrip : public QWidget {
  Q_OBJECT
public:
  explicit CKDV20ProgressStrip(std::function<int()> currentTab, QWidget* parent = nullptr,
                               int slots = CProgressStripModel::kSlots);

  void SetPercent(int slot, int percent);
  const CProgressStripModel& Model() const { return model_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::function<int()> currentTab_;
  int slots_;
  CProgressStripModel model_;
};
