#pragma once
// A parameter sheet for the frame to open and close, recording what it did.
#include <memory>
#include <string>

#include "app/IParameterSheet.h"
#include "machines/CParmAnswer.h"
#include "parameters/CParameters.h"

namespace apptest {

// A sheet that records what the frame did with it.
struct SheetRecord {
  std::string family;
  std::unique_ptr<CParameters> set;
  int page = -1;
  int detections = 0;
  bool destroyed = false;
};

class RecordingSheet : public IParameterSheet, public CParmAnswer {
public:
  explicit RecordingSheet(SheetRecord& r) : r_(r) {}
  void ActivatePage(int page) override { r_.page = page; }
  CParmAnswer* DetectionAnswer() override { return this; }
  void DestroyWindow() override {
    r_.destroyed = true;
    delete this;
  }
  void OnDone() override { ++r_.detections; }
  void OnFailed() override { ++r_.detections; }
  void OnProgress(unsigned) override {}
  void AddStep() override {}

private:
  SheetRecord& r_;
};

class RecordingSheetFactory : public IParameterSheetFactory {
public:
  explicit RecordingSheetFactory(SheetRecord& r) : r_(r) {}
  IParameterSheet* CreateSheet(const std::string& family, std::unique_ptr<CParameters> set) override {
    r_.family = family;
    r_.set = std::move(set);
    return new RecordingSheet(r_);
  }

private:
  SheetRecord& r_;
};

}  // namespace apptest
