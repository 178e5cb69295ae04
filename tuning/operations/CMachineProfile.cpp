/*
 * Runs a motion-profile capture as a chain of numbered states. Each answer enters OnAnswer, which
 * picks a handler by state_; the handler takes the value and sends the next command. States 0 to 4
 * read settings and open the window, 5 polls the position, 6 to 16 prepare the controller, 17 to
 * 26 write the scan settings, and 27 and 28 read the samples, which OnPartAnswer collects in
 * block_. Calling OnAnswer with empty strings runs the state just set without waiting for an
 * answer. Several paths delete the object, so a caller must return straight after them.
 */
#include "tuning/operations/CMachineProfile.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "link/CControllerBus.h"
#include "link/LineText.h"
#include "machines/CMachineDetectController.h"
#include "platform/IClock.h"
#include "platform/IQuestions.h"
#include "tuning/operations/AnswerNumbers.h"

namespace {

constexpr const char* kCanceled = "Profile canceled";
constexpr const char* kBusy = "Controller busy...\r\nPlease try again...";
// The controller's largest following-error limit, in pulses before VFACTOR.
constexpr int kFollowingErrorRange = 0x7FFF00;
// Bit 5 of the ARM status: a status of 33 has it set, 31 does not.
constexpr int kCorrectionErrorBit = 0x20;

// Text without a number reads as 0, and 3000000000 is held to 2147483647. Used for the position
// display; the start position of a scan goes through TakeWhole instead.
int IntOf(const std::string& text) {
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

double DoubleOf(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// An empty text gives '\0', which differs from '0', so the comparisons below treat a missing value
// like a non-zero one.
char FirstChar(const std::string& text) { return text.empty() ? '\0' : text[0]; }

std::string WithInt(const char* name, int value) { return std::string(name) + "=" + std::to_string(value); }

// Sends four decimals, so 0.5 as ST becomes "ST=0.5000".
std::string WithFixed(const char* name, double value) {
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.4f", value);
  return std::string(name) + "=" + digits;
}

bool AskYesNo(const std::string& text) {
  return platform::Questions().Ask(text, "Velantro32", platform::Buttons::YesNo, platform::Icon::Question) ==
         platform::Answer::Yes;
}

}  // namespace

CMachineProfile::CMachineProfile(CControllerBus* bus, std::uint8_t address, IProfileWindows& windows)
    : CMachine(bus, address), windows_(windows) {
  // The scan window comes first because the progress window is created on it.
  scan_ = windows_.CreateScanWindow();
  progress_ = windows_.CreateProgressWindow(*scan_);
}

// Releases the windows in the reverse order of their creation, and reports the end only when both
// are gone.
CMachineProfile::~CMachineProfile() {
  progress_.reset();
  scan_.reset();
  windows_.ProfileEnded();
}

// With no family reported the window still opens, offline. state_ starts as kStopping, where an
// answer deletes the object, so it has to be 0 before the detection is started.
void CMachineProfile::Start() {
  const std::string family = Bus()->GetFamily(GetAddress());
  if (family.empty()) {
    GoOffline();
    return;
  }
  if (!linetext::EqualsNoCase(family, "KDV2xx")) {
    platform::ShowMessage(Bus()->GetModel(GetAddress()) + " is not supported in this version of Velantro 32");
    delete this;
    return;
  }
  state_ = 0;
  (new CMachineDetectController(Bus(), GetAddress(), this, false))->Start();
}

// Overwrites the ac_ and vm_ read at start-up, and sets the sample count afresh because Deliver
// may have lowered it after the previous capture.
void CMachineProfile::SetScanParameters(int distance, bool relative, int samples, double sampleTime, int vm, int ac,
                                        double load, int mask) {
  distance_ = distance;
  relative_ = relative;
  samples_ = samples;
  sampleTime_ = sampleTime;
  vm_ = vm;
  ac_ = ac;
  load_ = load;
  mask_ = mask;
  startRequested_ = true;
  block_.m_nRateConstant = ProfileBlock::kRateConstant;
  block_.m_nSampleCount = samples;
  block_.m_nChannelMask = mask;
  progress_->ResetBars();
}

// Passes no receiver, so the halt does not ask for an answer that would advance the states.
void CMachineProfile::HaltController() { Bus()->Halt(GetAddress(), nullptr); }

// Deletes nothing here, because an answer for this object may still be on its way. The next
// OnAnswer, OnTimeout or, when no answer is awaited, OnTick sees the flag and ends it.
void CMachineProfile::OnAbort() {
  stopRequested_ = true;
  timeProgress_ = false;
  scan_->Hide();
}

void CMachineProfile::OnAnswer(const std::string& line, const std::string& value) {
  if (stopRequested_) state_ = kStopping;
  if (!MessageCollector().empty()) {
    platform::ShowMessage(MessageCollector());
    // Cleared before the calls below, which enter OnAnswer again and would otherwise show the same
    // messages without end.
    MessageCollector().clear();
    if (WindowShown()) {
      BackToIdle();
    } else {
      GoOffline();
    }
    return;
  }
  switch (state_) {
    case 0: Send("STIME", 1); return;
    case 1:
    case 2:
    case 3: ReadSettings(line, value); return;
    case 4: OpenWindow(value); return;
    case 5: Idle(line, value); return;
    case 6:
      // Set before the query, so that its answer is handled by state 7.
      state_ = 7;
      if (!Bus()->QueryProgramStatus(GetAddress(), this)) {
        platform::ShowMessage(kBusy);
        delete this;
      }
      return;
    case 7: CheckProgram(value); return;
    case 8:
      state_ = 9;
      if (!Bus()->Halt(GetAddress(), this)) {
        platform::ShowMessage("Could not Halt controller");
        delete this;
      }
      return;
    case 9:
      state_ = 10;
      if (!Bus()->QueryMode(GetAddress(), this)) Refused();
      return;
    case 10: CheckMode(line, value); return;
    case 11: ReadPulses(line, value); return;
    case 12:
      Step();
      block_.m_nCb2Flag = FirstChar(value) != '0' ? 1 : 0;
      Send("STIME", 13);
      return;
    case 13:
      Step();
      if (!TakeSampleTime(line, value)) return;
      Send("POL", 14);
      return;
    case 14:
      Step();
      if (!TakeWhole(line, value, "POL", block_.m_nPol)) return;
      Send("VFACTOR", 15);
      return;
    case 15:
      Step();
      if (!TakeWhole(line, value, "VFACTOR", block_.m_nVfactor)) return;
      Send("FEM", 16);
      return;
    case 16: CheckFollowingError(line, value); return;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26: SendScanSetting(line, value); return;
    case 27: ReadSamples(); return;
    case 28: Deliver(line, value); return;
    case kStopping:
      stopRequested_ = false;
      delete this;
      return;
    default: return;
  }
}

// Each value must be taken before the next is asked for; a refused answer sends nothing further
// from here. The LOAD answer arrives in state 4 and is read by OpenWindow.
void CMachineProfile::ReadSettings(const std::string& line, const std::string& value) {
  switch (state_) {
    case 1:
      if (TakeSampleTime(line, value)) Send("AC", 2);
      return;
    case 2:
      if (TakeWhole(line, value, "AC", ac_)) Send("VM", 3);
      return;
    default:
      if (TakeWhole(line, value, "VM", vm_)) Send("LOAD", 4);
      return;
  }
}

void CMachineProfile::OpenWindow(const std::string& value) {
  scan_->SetOnlineMode(online_);
  if (online_) {
    scan_->ShowMoveSettings(block_.m_fSampleTime, ac_, vm_, DoubleOf(value));
  } else {
    // Offline there are no controller values, so fixed ones are shown: sample time 2, AC 2000, VM
    // 100 and load 1.
    scan_->ShowMoveSettings(2, 2000, 100, 1);
  }
  scan_->SetOperation(this);
  scan_->Show();
  // From here on a refused command leads back to idle instead of offline.
  windowShown_ = true;
  // Offline the state stays 4, where OnTick watches for the closing of the window.
  if (!online_) return;
  state_ = kIdle;
  OnAnswer("", "");
}

// Each answer sends the next "AP", which keeps the polling going. A waiting start request goes
// first and ends the polling until the capture is over. An empty line means a direct call, with no
// position to show.
void CMachineProfile::Idle(const std::string& line, const std::string& value) {
  if (startRequested_) {
    BeginCapture();
    return;
  }
  // A refused poll brings no answer, so OnTick has to repeat it or the polling would stop.
  pollRetry_ = !Bus()->SendCommand(GetAddress(), "AP", this);
  if (!line.empty()) scan_->ShowActualPosition(IntOf(value));
}

void CMachineProfile::BeginCapture() {
  scan_->SetBusy(true);
  progress_->SetBusy(true);
  scan_->EnableCommands(false);
  // Cleared here, or the return to idle would start the same capture again.
  startRequested_ = false;
  state_ = 6;
  progress_->Show();
  OnAnswer("", "");
}

// A status of 0 skips the halt and goes to 9; a yes to the question goes through the halt in 8,
// and a no back to idle. The call at the end runs whichever state was chosen.
void CMachineProfile::CheckProgram(const std::string& value) {
  if (FirstChar(value) != '0') {
    if (AskYesNo("OK to stop running program?")) {
      state_ = 8;
    } else {
      platform::ShowMessage(kCanceled);
      ReleaseCapture();
      state_ = kIdle;
    }
  } else {
    state_ = 9;
  }
  OnAnswer("", "");
}

void CMachineProfile::CheckMode(const std::string& line, const std::string& value) {
  Step();
  state_ = 11;
  // Cleared for each capture, or ReadPulses would take the reply to the mode change for the PR
  // answer.
  pulsesAsked_ = false;
  int mode = 0;
  if (!TakeWhole(line, value, "MO", mode)) return;
  const int position = Bus()->GetPositionMode(GetAddress());
  if (mode == position) {
    OnAnswer("", "");
    return;
  }
  if (!AskYesNo("Controller is not in possition mode\r\nScan profile can only be obtained in that mode\r\n\r\n"
                "Set controller in position mode?")) {
    platform::ShowMessage(kCanceled);
    BackToIdle();
    return;
  }
  if (!Bus()->SetMode(GetAddress(), position, this)) Refused();
}

void CMachineProfile::ReadPulses(const std::string& line, const std::string& value) {
  // First comes the answer to the mode change, or the call of the mode
  // check; once PR is asked, its answer is taken whatever its form.
  if (!pulsesAsked_) {
    pulsesAsked_ = true;
    if (!Bus()->GetPR(GetAddress(), this)) Refused();
    return;
  }
  Step();
  if (!TakeWhole(line, value, "PR", block_.m_nPr)) return;
  Send("CB2", 12);
}

// A limit already set on the controller is kept. Only FEM=0 asks the user for one, and a choice of
// 0 or less gives up the capture.
void CMachineProfile::CheckFollowingError(const std::string& line, const std::string& value) {
  Step();
  int current = 0;
  if (!TakeWhole(line, value, "FEM", current)) return;
  if (current != 0) {
    state_ = 17;
    OnAnswer("", "");
    return;
  }
  // VFACTOR is at least 1 on a sound controller; 0 would leave no limit.
  const int vfactor = block_.m_nVfactor;
  // With VFACTOR 256 the limit is 8388352 / 256 = 32767. The division rounds down, so the limit
  // times VFACTOR stays within the range.
  const int limit = vfactor > 0 ? kFollowingErrorRange / vfactor : kFollowingErrorRange;
  const int chosen = windows_.AskFollowingError(limit);
  if (chosen <= 0) {
    BackToIdle();
    return;
  }
  Send(WithInt("FEM", std::min(chosen, limit)), 17);
}

// Each state sends one setting, and its answer arrives in the next state: the answer to SCANDIST
// from 17 triggers SCANREL in 18. Only the "AP" answer in 25 is read for its value.
void CMachineProfile::SendScanSetting(const std::string& line, const std::string& value) {
  Step();
  const int next = state_ + 1;
  switch (state_) {
    case 17: Send(WithInt("SCANDIST", distance_), next); return;
    case 18: Send(WithInt("SCANREL", relative_ ? 1 : 0), next); return;
    case 19: Send(WithInt("SCANSN", samples_), next); return;
    case 20: Send(WithFixed("ST", sampleTime_), next); return;
    case 21: Send(WithInt("VM", vm_), next); return;
    case 22: Send(WithInt("AC", ac_), next); return;
    case 23: Send(WithFixed("LOAD", load_), next); return;
    case 24: Send("AP", next); return;
    case 25:
      // The answer to "AP" is the position the move starts from.
      state_ = next;
      // When TakeWhole fails it has already reported the answer, so Refused() is left for a SetPos
      // the bus does not take.
      if (int position = 0; TakeWhole(line, value, "AP", position) && !Bus()->SetPos(GetAddress(), position, this))
        Refused();
      return;
    default:
      // A refused SCAN has already gone back to idle; starting the timer after that would move the
      // bar with no scan running.
      if (!Send(WithInt("SCAN", mask_), next)) return;
      timeProgress_ = true;
      scanStartTick_ = static_cast<std::uint32_t>(platform::Clock().TickMs());
      return;
  }
}

// The index, the phase and the damaged line are reset before ARM is sent, because its part answers
// are stored from them on.
void CMachineProfile::ReadSamples() {
  timeProgress_ = false;
  sampleIndex_ = 0;
  damagedSample_.clear();
  SetWantsPartAnswers(true);
  partPhase_ = 1;
  progress_->SetProfiling(100);
  Send("ARM", 28);
}

// One damaged sample line refuses the whole capture. The correction error bit only adds a message,
// and the samples are still delivered. If 500 samples were asked for and 480 arrived complete, the
// window gets a count of 480.
void CMachineProfile::Deliver(const std::string& line, const std::string& value) {
  // Held to 32 bits, a status or sample would tell of another capture.
  if (!damagedSample_.empty()) {
    RefuseAnswer(damagedSample_, "ARM");
    return;
  }
  int status = 0;
  if (!TakeWhole(line, value, "ARM", status)) return;
  if (status & kCorrectionErrorBit) platform::ShowMessage("Correction error!");
  SetWantsPartAnswers(false);
  progress_->Hide();
  // Entries the controller did not send would still hold the last capture.
  block_.m_nSampleCount = std::min(block_.m_nSampleCount, sampleIndex_);
  scan_->ReceiveBlock(block_);
  BackToIdle();
}

bool CMachineProfile::OnPartAnswer(const std::string& line) {
  if (stopRequested_) return false;
  const std::optional<int> value = answer_numbers::NumberAfterEquals(line, line, INT_MIN, INT_MAX);
  if (!value && damagedSample_.empty()) damagedSample_ = line;
  // A zero keeps the place of an unreadable value, so the lines after it still fall on the right
  // array.
  StorePart(value.value_or(0));
  if (samples_ > 0) progress_->SetReceiving(sampleIndex_ * 100 / samples_);
  return false;
}

// Three lines make one sample, and only the third advances the index: after seven lines two
// samples count and the third is begun. With a sample time of 0.5, sample 10 gets time 5.0.
void CMachineProfile::StorePart(int value) {
  // Lines beyond the samples asked for (or the block) are dropped.
  const int limit = std::min(samples_, ProfileBlock::kEntries);
  if (sampleIndex_ >= limit) return;
  const auto i = static_cast<std::size_t>(sampleIndex_);
  switch (partPhase_) {
    case 1:
      block_.m_anGraph1[i] = value;
      partPhase_ = 2;
      return;
    case 2:
      block_.m_anGraph2[i] = value;
      partPhase_ = 3;
      return;
    default:
      block_.m_anExtra[i] = value;
      block_.m_afTime[i] = static_cast<float>(sampleIndex_) * scan_->GetSampleTime();
      partPhase_ = 1;
      ++sampleIndex_;
      return;
  }
}

// Collected messages are shown before the state is looked at. Without them, silence on the program
// query in state 7 is taken as a lost controller and goes offline.
void CMachineProfile::OnTimeout(const std::string& command) {
  // The window has closed: nothing else is awaited.
  if (stopRequested_) {
    delete this;
    return;
  }
  if (!MessageCollector().empty()) {
    platform::ShowMessage("Profile reported error/warning after:\r\n'" + Named(command) + "'\r\n\r\n" + MessageCollector());
    MessageCollector().clear();
  } else if (state_ == 7) {
    ReleaseCapture();
    GoOffline();
    return;
  } else if (state_ == kIdle) {
    // A lost position poll is repeated without a message; only if the bus refuses it does control
    // reach BackToIdle below.
    if (Bus()->SendCommand(GetAddress(), "AP", this)) return;
  } else if (!command.empty()) {
    platform::ShowMessage("Profile received timeout after:\r\n" + Named(command));
  }
  if (WindowShown()) {
    BackToIdle();
  } else {
    GoOffline();
  }
}

void CMachineProfile::OnTick() {
  // After a refused poll no answer is awaited, so a stop request has to be carried out here.
  if (pollRetry_) {
    if (stopRequested_) {
      delete this;
      return;
    }
    pollRetry_ = !Bus()->SendCommand(GetAddress(), "AP", this);
  }
  if (timeProgress_) UpdateTimeProgress();
  // Kept last, since nothing may touch the object after the delete.
  if (state_ == 4 && stopRequested_) delete this;
}

void CMachineProfile::UpdateTimeProgress() {
  // The unsigned difference survives a wrap of the 32-bit tick: from 4294967290 to 4 it gives 10.
  const std::uint32_t elapsed = static_cast<std::uint32_t>(platform::Clock().TickMs()) - scanStartTick_;
  const double duration = samples_ * sampleTime_;
  // Written as a negation so that a NaN duration stops the bar too.
  if (!(duration > 0)) {
    timeProgress_ = false;
    return;
  }
  // 2000 samples at 0.5 last 1000 ms, so 250 ms elapsed shows 25 percent.
  const double percent = static_cast<std::uint32_t>(elapsed * 100u) / duration;
  if (percent >= 101) {
    timeProgress_ = false;
    return;
  }
  progress_->SetProfiling(static_cast<int>(percent));
}

// Sets the state first, so the answer meets the right handler. On false, Refused() has already
// moved the operation on and may have ended it, so callers must return without touching members.
bool CMachineProfile::Send(const std::string& text, int next) {
  state_ = next;
  if (Bus()->SendCommand(GetAddress(), text, this)) return true;
  Refused();
  return false;
}

// Writes into only on success, so a refused answer leaves the earlier value. Cut to 32 bits,
// 4294967296 would pass for 0.
bool CMachineProfile::TakeWhole(const std::string& line, const std::string& value, const char* command, int& into) {
  // Held to 32 bits, or read from no number, it would be another.
  const std::optional<int> number = answer_numbers::NumberAfterEquals(line, value, INT_MIN, INT_MAX);
  if (number) {
    into = *number;
    return true;
  }
  RefuseAnswer(line, command);
  return false;
}

bool CMachineProfile::TakeSampleTime(const std::string& line, const std::string& value) {
  // Infinite, or past single precision, it leaves no time to show or keep.
  const double time = DoubleOf(value);
  // Checked as a double before the cast: 1e39 is finite there but does not fit a float.
  if (std::isfinite(time) && std::fabs(time) <= FLT_MAX) {
    block_.m_fSampleTime = static_cast<float>(time);
    return true;
  }
  RefuseAnswer(line, "STIME");
  return false;
}

void CMachineProfile::Refused() {
  if (!WindowShown()) {
    GoOffline();
    return;
  }
  platform::ShowMessage(kBusy);
  BackToIdle();
}

// Undoes what BeginCapture and ReadSamples switched on. BackToIdle also runs it for errors outside
// a capture.
void CMachineProfile::ReleaseCapture() {
  SetWantsPartAnswers(false);
  timeProgress_ = false;
  progress_->Hide();
  scan_->EnableCommands(true);
  scan_->ClearBusy(true);
  progress_->ClearBusy(true);
}

// Releases first, because the call at the end may at once poll, start the next capture or delete
// the object.
void CMachineProfile::BackToIdle() {
  ReleaseCapture();
  state_ = kIdle;
  OnAnswer("", "");
}

// online_ is not set back to true in this class. State 4 with an empty value makes OpenWindow show
// its fixed settings.
void CMachineProfile::GoOffline() {
  online_ = false;
  state_ = 4;
  OnAnswer("", "");
}
