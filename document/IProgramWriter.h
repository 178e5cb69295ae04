#pragma once
#include <string>

// What a transfer is doing to the controller's program now: a close asks
// only while a stop would cut a program short, and waits while the
// controller stores a whole one.
enum class ProgramChange {
  kNone,
  kGoingIn,  // lines or bytes of a program go in
  kStoring,  // the program is whole and checked; the controller stores it
};

// Which program the controller is left with when the transfer stops now.
enum class ControllerHolds {
  kFormerProgram,  // its own, untouched or put back whole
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
  // The listing of the controller's former program when a stop now leaves it only here.
  virtual const std::string* FormerProgramAtRisk() const { return nullptr; }
};
