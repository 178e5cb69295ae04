#pragma once
// What users do with QV's operations, drawn from one seed on a line drawn as the link
// schedules draw theirs: program gets, compares and sends, a set's refresh and send, the
// poll list, halts and single reads, amid controllers that are late, stall or talk.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/link/ScheduledLine.h"

namespace optest {

class OperationSchedule : public linktest::ScheduledLine {
public:
  enum class Kind {
    kGetListing,
    kCompareListing,
    kSendText,
    kGetBinary,
    kCompareBinary,
    kSendBinary,
    kRefreshAll,
    kSendParameters,
    kPoll,
    kHalt,
    kRead,
    kElementRead,
  };
  struct Step {
    Kind kind = Kind::kRead;
    std::size_t controller = 0;
    std::uint64_t pauseMs = 0;  // of the line running on before it
    std::vector<std::string> program;  // the document's text program
    std::vector<std::uint8_t> image;   // the document's binary program
    std::vector<std::string> commands;  // the poll list, or what a read asks for
    std::uint64_t runMs = 0;            // how long the poll list runs
    std::vector<std::pair<std::string, std::string>> values;  // what a set's Send changes first
    // No one talks unasked meanwhile: a line begun after the write of an upload's command
    // is no more to be told from its block than on a real line.
    bool quiet = false;
  };

  // binarySends: a lone TQx3x at 9600 baud may end its schedule with a binary send and its reset.
  // sevenBitLines: the line may run at 7 data bits, odd parity; restarts: a controller may
  // restart amid a step.
  static OperationSchedule Draw(std::uint64_t seed, bool binarySends, bool sevenBitLines, bool restarts);
  std::string Describe() const;
  static const char* KindName(Kind kind);

  std::vector<Step> steps;
};

}  // namespace optest
