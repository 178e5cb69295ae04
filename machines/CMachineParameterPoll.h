#pragma once
#include <cstddef>
#include <vector>

#include "machines/CMachine.h"

class CParameter;
class CParameters;
class CParmAnswer;

// Reads the set's parameters of one tag over and over, so that a page
// shows live values; runs until aborted or its set goes.
class CMachineParameterPoll : public CMachine {
public:
  static constexpr std::uint64_t kPauseMs = 200;

  CMachineParameterPoll(CControllerBus* bus, std::uint8_t address, std::uint8_t tag, CParameters* set,
                        CParmAnswer* answer);

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string& command) override;
  void OnAbort() override;
  void OnTick() override;
  void OnParametersDeleted(CParameters* set) override;

private:
  CParameter* Current() const;
  void SendCurrent();
  void Store(const std::string& answer);
  void Advance();
  void NextName();
  void AfterAnswer();

  int state_ = 0;  // 0 pause, 1 send the next command, 2 await its answer
  std::size_t nameIndex_ = 0;
  int elementIndex_ = 0;
  std::vector<std::string> names_;
  CParameters* set_;
  CParmAnswer* answer_;
  bool aborted_ = false;
  bool awaiting_ = false;  // a command is outstanding
  std::uint64_t pauseStart_ = 0;
  bool pauseAfterEach_ = false;
};
