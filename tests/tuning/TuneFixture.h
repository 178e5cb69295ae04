#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScriptedQuestions.h"
#include "tests/support/TestClock.h"
#include "tuning/AutoTuneValues.h"

namespace tuning_test {

// Every calculation writes its report into the current directory: each test
// runs in a folder of its own, with a fixed clock, recorded messages and the
// process-wide auto-tune values put back afterwards.
class TuneFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  std::string ReportPath() const { return folder_ + "/tuneresult.txt"; }
  const std::string& Folder() const { return folder_; }

  testing_support::TestClock clock_;
  testing_support::ScriptedQuestions questions_;

private:
  std::string folder_;
  std::string previousDirectory_;
  AutoTuneValues previousValues_;
};

}  // namespace tuning_test
