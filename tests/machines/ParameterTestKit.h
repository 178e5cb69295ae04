/*
 * Records a transfer's callbacks as strings to be compared in order, with progress kept apart so
 * that the number of values sent does not change the list.
 */
#pragma once
// A recording answer object and the parameter transfers installed for one test.
#include <functional>
#include <string>
#include <vector>

#include "machines/CParameterTransfers.h"
#include "machines/CParmAnswer.h"
#include "parameters/CParameter.h"

namespace optest {

class RecordingAnswer : public CParmAnswer {
public:
  void OnParameter(CParameter* parameter) override { events.push_back("parameter:" + parameter->GetName()); }
  void OnDone() override { events.push_back("done"); }
  void OnProgress(unsigned done) override {
    lastProgress = done;
    ++progressCalls;
    // Runs after the fields are updated, so a hook can abort the write or lock the bus at a chosen
    // count.
    if (onProgress) onProgress(done);
  }
  void AddStep() override { events.push_back("step"); }
  void OnFailed() override { events.push_back("failed"); }

  bool Ended() const {
    for (const std::string& e : events)
      if (e == "done" || e == "failed") return true;
    return false;
  }
  std::vector<std::string> events;
  std::function<void(unsigned)> onProgress;
  unsigned lastProgress = 0;
  int progressCalls = 0;
};

// Installs the transfers for one scope. The destructor sets null instead of restoring an earlier
// object, so none is installed once an inner scope ends.
class InstalledTransfers {
public:
  InstalledTransfers() { SetParameterTransfers(&transfers); }
  ~InstalledTransfers() { SetParameterTransfers(nullptr); }
  InstalledTransfers(const InstalledTransfers&) = delete;
  InstalledTransfers& operator=(const InstalledTransfers&) = delete;

  CParameterTransfers transfers;
};

}  // namespace optest
