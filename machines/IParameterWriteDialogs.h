#pragma once
#include <string>
#include <vector>

// The modal windows the setup write opens: the list of values the
// controller would not take, and the save-and-reset question. The windows
// layer installs them; without them nothing is shown and nothing is saved.
class IParameterWriteDialogs {
public:
  static constexpr int kSaveAndReset = 3;
  static constexpr int kSave = 4;

  struct Row {
    std::string command;
    std::string message;
  };

  virtual ~IParameterWriteDialogs() = default;
  virtual void ShowNotSet(const std::string& title, const std::vector<Row>& rows) = 0;
  // vital: the setup itself was sent. Gives kSaveAndReset, kSave or anything else to go on.
  virtual int AskSaveReset(bool vital) = 0;
};

IParameterWriteDialogs* ParameterWriteDialogs();
void SetParameterWriteDialogs(IParameterWriteDialogs* dialogs);
