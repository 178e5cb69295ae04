#pragma once
#include "tuning/operations/IAutoTuneDialogs.h"

class QWidget;

// The auto-tune's questions as the two modal dialogs over the page.
class CAutoTuneDialogs : public IAutoTuneDialogs {
public:
  explicit CAutoTuneDialogs(QWidget* parent) : parent_(parent) {}

  int AskNextTest(const std::string& text) override;
  int AskSaveReset() override;

private:
  QWidget* parent_;
};
