#pragma once
#include <functional>
#include <string>

#include "machines/CMachine.h"

// The parent a child operation reports to when its owner must know which
// of its reports is the child's: success (OnAnswer) and failure (Abort)
// each call their own function. It is on no bus and sends nothing.
class CChildReport : public CMachine {
public:
  CChildReport(std::function<void()> succeeded, std::function<void()> failed);

  void Start() override {}
  void OnAnswer(const std::string&, const std::string&) override;
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string&) override {}
  void OnAbort() override;
  // Reports from now on reach nobody.
  void Forget();

private:
  std::function<void()> succeeded_;
  std::function<void()> failed_;
};
