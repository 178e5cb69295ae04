#pragma once
#include <QPointer>
#include <QWidget>

#include "machines/IParameterWriteDialogs.h"

// The setup write's questions as real windows: the list of refused values
// and the save-and-reset question, both modal over parent.
class CParameterWriteDialogs : public IParameterWriteDialogs {
public:
  explicit CParameterWriteDialogs(QWidget* parent = nullptr);

  void ShowNotSet(const std::string& title, const std::vector<Row>& rows) override;
  int AskSaveReset(bool vital) override;

private:
  QPointer<QWidget> parent_;
};
