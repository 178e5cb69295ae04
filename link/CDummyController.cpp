/*
 * Stands in for a controller whose type is not yet known. It probes one bus address for line
 * format, checksum use and identity, while commands sent to that address wait in saved_. Each line
 * or time-out moves the detection on, until the placeholder removes itself from the bus and its
 * waiting commands pass to a driver or are dropped. Probes travel through Queue(), apart from
 * saved_, so clearing them loses no operation's command.
 */
#include "link/CDummyController.h"

#include <cctype>

#include "link/CControllerBus.h"
#include "link/CRequester.h"
#include "link/LineText.h"

namespace {

constexpr std::uint32_t kProbeMs = 100;

bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// The first reply to a probe begins with a capital or a digit. Read in the other line format it is
// garbled from its first byte on. This asks which format the line is in, not whether a line says
// anything at all, which is the answer rule's question (AnswerRule::IsUnreadable): a bare "-41" is
// readable, and would wrongly switch the format here.
bool ReadInThisFormat(const std::string& line) {
  const char first = line.empty() ? '\0' : line[0];
  return (first >= 'A' && first <= 'Z') || (first >= '0' && first <= '9');
}

}  // namespace

CDummyController::CDummyController(std::uint8_t address, CControllerBus* bus, CRequester* idle)
    : CController(address, false, bus, idle, "Unknown") {
  SetFamily("Unknown");
  DetectionStep("");
}

CDummyController::~CDummyController() {
  if (Bus()) Bus()->DropQueue(std::move(saved_));
}

std::string CDummyController::Prefix() const { return GetAddress() != 0 ? std::to_string(GetAddress()) : ""; }

void CDummyController::QueueProbe(const std::string& text) {
  // The checksum is added at queueing time, so ChecksumField() must be settled before this call.
  std::string probe = text;
  if (ChecksumField()) AppendChecksum(probe);
  Queue().push_back(ControllerCommand{probe, "", "", nullptr});
  if (Bus()) Bus()->WakeScheduler();
}

bool CDummyController::SendNext() {
  // The delay only marks the placeholder busy (it holds off a re-scan); it never holds a probe.
  if (Queue().empty()) return false;
  const std::string probe = Queue().front().command;
  Queue().pop_front();
  BeginCommand(probe, probe, CommandExpectations{kProbeMs, kProbeMs, kProbeMs, 1, "", 0}, nullptr);
  if (Bus()) Bus()->SendRaw(probe + "\r", "\r", 0);
  StartDelay(kProbeMs);
  return true;
}

// DETECT is never sent: it registers the one operation told of the outcome, and a second is
// refused while the first is held. Other commands wait, or go straight to the identified driver
// once a hand-over is pending.
bool CDummyController::QueueCommand(const std::string& command, CRequester* owner, const std::string& index,
                                    const std::string& value) {
  if (linetext::EqualsNoCase(command, "DETECT")) {
    if (listener_) return false;
    listener_ = owner;
    return true;
  }
  saved_.push_back(ControllerCommand{command, index, value, owner});
  if (handOverPending_ && Bus()) return Bus()->AppendQueue(GetAddress(), saved_);
  return true;
}

void CDummyController::AppendQueue(CommandQueue commands) { saved_.splice(saved_.end(), commands); }

// saved_ and listener_ hold raw pointers to operations, so both must let go of one that is
// leaving.
void CDummyController::ForgetMachine(CRequester* machine) {
  CController::ForgetMachine(machine);
  saved_.remove_if([machine](const ControllerCommand& c) { return c.owner == machine; });
  if (listener_ == machine) listener_ = nullptr;
}

void CDummyController::RestartDetection() {
  Queue().clear();
  // A probe is still unanswered. Restarting now would take its late reply for the answer to the
  // new first probe.
  if (HasDeadline()) {
    restartPending_ = true;
    return;
  }
  state_ = 0;
  DetectionStep("");
}

void CDummyController::PrepareHandOver() {
  if (Bus()) Bus()->AppendQueue(GetAddress(), saved_);
  Queue().clear();
  handOverPending_ = true;
}

void CDummyController::TellListener(const std::string& text) {
  if (listener_) listener_->OnAnswer(text, "");
}

void CDummyController::LeaveForIdentifiedDriver() {
  CControllerBus* bus = Bus();
  // self owns this object from here on, so it is destroyed when the function returns.
  const auto self = bus->RemoveController(this);
  if (!bus->AppendQueue(GetAddress(), saved_)) bus->DropQueue(std::move(saved_));
  saved_.clear();
}

void CDummyController::GiveUp() {
  CControllerBus* bus = Bus();
  const auto self = bus->RemoveController(this);
  if (!bus->AppendQueue(GetAddress(), saved_)) bus->DropQueue(std::move(saved_));
  saved_.clear();
  TellListener("NOT DETECTED");
}

bool CDummyController::OnLine(const std::string& line) {
  ClearDeadline();
  if (handOverPending_) {
    LeaveForIdentifiedDriver();
    return true;
  }
  if (restartPending_) {
    restartPending_ = false;
    state_ = 0;
  }
  DetectionStep(line);
  return true;
}

// For address 3 the probes are "3", then "3!", whose reply is passed to CreateDriver. State 0
// ignores its line, so a stale reply can be passed in at a restart.
void CDummyController::DetectionStep(const std::string& line) {
  const char first = line.empty() ? '\0' : line[0];
  switch (state_) {
    case 0:
      state_ = 1;
      SetChecksumField(false);
      QueueProbe(Prefix());
      return;
    case 1: {
      if (!ReadInThisFormat(line) || StartsWith(line, "E4")) Bus()->ToggleLineFormat();
      // "E1" plus a carriage return is three characters and turns the checksum on; a reply
      // starting "E4" switches the line format instead.
      if (first == 'E' && (line.size() < 2 || line[1] != '4') && line.size() <= 3) SetChecksumField(true);
      state_ = 2;
      QueueProbe(Prefix() + "!");
      return;
    }
    default: {
      if (StartsWith(line, "E4")) Bus()->ToggleLineFormat();
      if (linetext::EqualsNoCase(line, "Y\r")) {
        QueueProbe(GetAddress() != 0 ? Prefix() + "EXIT" : "0EXIT");
        // The reply to EXIT is handled as a first reply, so "!" is asked again.
        state_ = 1;
        return;
      }
      CControllerBus* bus = Bus();
      const auto self = bus->RemoveController(this);
      bus->CreateDriver(GetAddress(), ChecksumField(), line, std::move(saved_));
      saved_.clear();
      // Not taken before: a listener that went away meanwhile is forgotten.
      TellListener("DETECTED");
      return;
    }
  }
}

void CDummyController::OnTimeout() {
  if (handOverPending_) {
    LeaveForIdentifiedDriver();
    TellListener("NOT DETECTED");
    return;
  }
  if (restartPending_) {
    restartPending_ = false;
    state_ = 0;
    DetectionStep("");
  }
  ClearDeadline();
  // A silent address is tried without the checksum, then with it; silence with it on ends the
  // detection.
  SetChecksumField(!ChecksumField());
  if (!ChecksumField()) {
    GiveUp();
    return;
  }
  QueueProbe(Prefix());
}
