#pragma once
#include <string>

// What a transfer is doing to the controller's program now: a close asks
// while a stop would cut a program short, and waits for what must not be
// cut: a binary program's bytes and the store. Later values outrank earlier.
enum class ProgramChange {
  kNone,
  kGoingIn,       // lines, or the count and set-up of a binary program, go in; a stop leaves part
  kBytesGoingIn,  // a binary program's bytes go in: cut short, the controller would take the next commands as bytes
  kStoring,       // the program is whole: the controller's sum of it is awaited, then it is stored
};

// Which program the controller is left with when the transfer stops now.
enum class ControllerHolds {
  kFormerProgram,  // its own, untouched or put back whole
  kFormerProgramKept,  // its own: its firmware refused the binary program
  kPartOfDocumentProgram,
  kDocumentProgram,
  kPartOfFormerProgram,
};

// An operation that writes a controller's program answers for it.
class IProgramWriter {
public:
  virtual ~IProgramWriter() = default;
  virtual ProgramChange ProgramChangeNow() const = 0;
  virtual ControllerHolds HoldsIfStoppedNow() const = 0;
  // How long the bytes still take to go in.
  virtual unsigned SecondsOfBytesLeft() const { return 0; }
  // The listing of the controller's former program when a stop now leaves it only here.
  virtual const std::string* FormerProgramAtRisk() const { return nullptr; }
};
