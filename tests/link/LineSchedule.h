#pragma once
// A whole line's timing and traffic, drawn from one seed: the line's baud and how its
// bytes stray, the controllers on it and how they misbehave, and the steps QV runs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/link/ScheduledLine.h"

namespace linktest {

class LineSchedule : public ScheduledLine {
public:
  // kSwitch: BAUD to another baud or format, or a TQx3x's "##", with its re-scan.
  enum class Kind { kRead, kElementRead, kWrite, kTerminal, kHalt, kUpload, kListing, kSwitch };
  struct Step {
    Kind kind = Kind::kRead;
    std::size_t controller = 0;
    std::string command;  // as given to the bus, without address
    std::uint64_t pauseMs = 0;  // of the line running on before it
    bool stored = false;  // a write the controller's parameter store keeps
    int count = 0;        // an upload's bytes
    // No one talks unasked meanwhile: a line begun after the write of an upload's command
    // is no more to be told from its block than on a real line.
    bool quiet = false;
  };
  // What may be drawn; a switch off leaves out timings a fault not yet mended needs.
  struct Drawing {
    bool uploadsBehindLineFeeds = true;    // an upload from a controller ending lines CR LF
    bool linesComingAtWrites = true;       // unasked lines while commands go out
    bool talkBeforeFirstWrite = true;      // unasked lines before QV has written anything
    // A listing from a late or stalling controller while some controller talks unasked.
    bool lateListingsAmidTalk = true;
    bool readsBehindLateAnswers = true;    // a read written while a late answer comes in
    bool lostLines = true;                 // the line goes amid a step and comes back after it
    bool restarts = true;                  // a controller restarts amid a step, deaf a while
    bool sevenBitLines = true;             // the whole line at 7 data bits, odd parity
    bool switches = true;                  // a lone controller switches the line's baud or format
  };

  static LineSchedule Draw(std::uint64_t seed, const Drawing& drawing);
  std::string Describe() const;
  static const char* KindName(Kind kind);

  // The controllers talk from the start, before QV's first command; else from its answer on.
  bool talkFromStart = false;
  // A read by name goes out while its controller's late answers may still come in.
  bool readsBehindLateAnswers = false;
  std::vector<Step> steps;
  // A listing waits until its controller hears again: one that never answers while others
  // talk keeps its wait going with every line (as lateListingsAmidTalk).
  bool listingsAwaitRestarts = false;
};

}  // namespace linktest
