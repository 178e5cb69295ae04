#pragma once
// The ways a transfer amid its data may end, as the tables of transfer ends
// strike them, and how they check what was said.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/machines/OperationTestKit.h"

namespace optest {

enum class End { Answer, TimeOut, LineLost, PortReopened, OperationDeleted };

// What a lost line says first, whichever line it was.
inline const char* const kLineLostSaid = "The serial line *";

// Ends the transfer now: the line goes, the port opens again at another rate, or
// the operation goes (remove); an answer or a time-out comes by itself.
inline void Strike(OperationHarness& h, End end, const std::function<void()>& remove) {
  switch (end) {
    case End::LineLost:
      h.h.line.Hangup();
      return;
    case End::PortReopened:
      ASSERT_TRUE(h.Bus()->ChangePortSettings(0, 19200, 3, 0, 0));
      return;
    case End::OperationDeleted:
      remove();
      return;
    case End::Answer:
    case End::TimeOut:
      return;
  }
}

// The line as it was before the strike, for what comes next.
inline void BringBack(OperationHarness& h, End end) {
  if (end == End::LineLost) {
    h.h.line.Replug();
    ::setenv("QV_COM1", h.h.line.SlavePath().c_str(), 1);
    ASSERT_TRUE(h.Bus()->ChangePortSettings(1, 9600, 3, 0, 0));
  }
  if (end == End::PortReopened) {
    ASSERT_TRUE(h.Bus()->ChangePortSettings(0, 9600, 3, 0, 0));
  }
}

// The messages said, in order; a wanted text that ends in '*' is the start of one.
inline void ExpectSaidInOrder(const std::vector<std::string>& shown, const std::vector<std::string>& want) {
  ASSERT_EQ(shown.size(), want.size()) << ::testing::PrintToString(shown);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (!want[i].empty() && want[i].back() == '*') {
      EXPECT_EQ(shown[i].rfind(want[i].substr(0, want[i].size() - 1), 0), 0u) << shown[i];
    } else {
      EXPECT_EQ(shown[i], want[i]);
    }
  }
}

}  // namespace optest
