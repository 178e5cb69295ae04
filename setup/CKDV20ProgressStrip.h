#pragma once
#include <functional>

#include <QWidget>

#include "setup/CProgressStripModel.h"

// The strip above the tabs, drawn from its model; the selected tab decides
// which row a page's bar takes.
class CKDV20ProgressStrip : public QWidget {
  Q_OBJECT
public:
  explicit CKDV20ProgressStrip(std::function<int()> currentTab, QWidget* parent = nullptr);

  void SetPercent(int slot, int percent);
  const CProgressStripModel& Model() const { return model_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::function<int()> currentTab_;
  CProgressStripModel model_;
};
