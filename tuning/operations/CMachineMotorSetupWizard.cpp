/*
 * Takes a motor controller through commissioning as a state machine: replies reach OnAnswer, which
 * picks the next step from m_nState. SetBasics begins with detection, then the pole count,
 * currents and pulses go out, and the motor test is repeated with the corrections parsed from its
 * answer. A pass without corrections hands over to the sheet; StartCurrentFilterStep resumes by
 * reading two settings and running the filter optimisation on a copied command list. That child
 * reports success through OnAnswer and failure through OnAbort, while Fail shows a message and
 * returns the user to the basics.
 */
#include "tuning/operations/CMachineMotorSetupWizard.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "link/CControllerBus.h"
#include "machines/CMachineDetectController.h"
#include "parameters/CParameters.h"
#include "platform/IQuestions.h"
#include "tuning/operations/AnswerNumbers.h"
#include "tuning/operations/CMachineOptimizeCurrentFilter.h"
#include "tuning/operations/ICurrentFilterWindows.h"
#include "tuning/operations/IMotorSetupWizardSheet.h"

namespace {

// For the four basics the reply state is the sending state plus one, and the next step is one
// further: the reply in kPoles + 1 (2) leads to 3, kMeanCurrent. OnAnswer computes these steps, so
// the spacing of two must stay.
enum State {
  kIdle = 0,
  kPoles = 1,
  kMeanCurrent = 3,
  kPeakCurrent = 5,
  kPulses = 7,
  kMotorTest = 9,
  kMotorTestAnswer = 10,
  kCorrection = 11,
  kCorrectionAnswer = 12,
  kBandwidth = 13,
  kBandwidthAnswer = 14,
  kPwm = 15,
  kPwmAnswer = 16,
  kOptimize = 17,
  kOptimized = 18,
  kDetecting = 19,
};

constexpr const char* kFamily = "KDV2xx";

std::string Formatted(const char* format, int value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Formatted(const char* format, float value) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<double>(value));
  return text;
}

bool Contains(const std::string& line, const char* part) { return line.find(part) != std::string::npos; }

// The set value and the found one of "NAME a b".
struct TestedValue {
  // Held in 64 bits so that Fits32 can still see a number too large for the int it is later cast
  // to.
  std::int64_t set;
  std::int64_t found;
};

bool Fits32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Nothing when either value does not fit 32 bits.
std::optional<TestedValue> ValuesOf(const std::string& line) {
  // With no blank in the line the text is empty and both values read as 0. "CB11 3 5" gives set 3
  // and found 5.
  const std::size_t blank = line.find(' ');
  std::size_t at = blank == std::string::npos ? line.size() : blank;
  while (at < line.size() && line[at] == ' ') ++at;
  const char* text = line.c_str() + at;
  char* end = nullptr;
  const std::int64_t set = std::strtoll(text, &end, 10);
  // Goes on where the first number ended. strtoll holds an overflow to the 64-bit limit, which
  // Fits32 then turns down.
  const std::int64_t found = std::strtoll(end, nullptr, 10);
  if (!Fits32(set) || !Fits32(found)) return std::nullopt;
  return TestedValue{set, found};
}

// Above 1000 to the nearest multiple of 1024, otherwise to the nearest 100, by integer division:
// 4090 gives 4602 / 1024 = 4, so 4096; 480 gives 530 / 100 = 5, so 500.
std::int64_t RoundedPulses(std::int64_t found) {
  if (found > 1000) return (found + 512) / 1024 * 1024;
  return (found + 50) / 100 * 100;
}

// False when the line's values are out of range.
bool ExamineDifference(const std::string& line, const char* name, std::string& corrections) {
  if (!Contains(line, name)) return true;
  const auto v = ValuesOf(line);
  if (!v) return false;
  // Any difference counts here, unlike the pulses with their 1% margin: "CB11 0 2" adds "CB11=2"
  // and a CR.
  if (v->set != v->found) corrections += Formatted((std::string(name) + "=%i\r").c_str(), static_cast<int>(v->found));
  return true;
}

bool ExaminePulses(const std::string& line, std::string& corrections) {
  // Lines with "Motor" are left out because the search for "PR" looks anywhere in the line.
  if (!Contains(line, "PR") || Contains(line, "Motor")) return true;
  const auto v = ValuesOf(line);
  if (!v) return false;
  // A found 0 against a set value counts as far off; both 0 as equal.
  const bool off = v->found == 0 ? v->set != 0
                                 : std::abs(static_cast<double>(v->set - v->found)) / static_cast<double>(v->found) > 0.01;
  // The deviation is relative to the found value. Set 4096 and found 4090 differ by 0.15% and
  // pass; set 2000 and found 4090 differ by 51% and ask for PR=4096.
  if (!off) return true;
  const std::int64_t rounded = RoundedPulses(v->found);
  // Rounding up can leave the int range although the found value was inside it: 2147483647 becomes
  // 2147483648.
  if (!Fits32(rounded)) return false;
  corrections += Formatted("PR=%i\r", static_cast<int>(rounded));
  return true;
}

// A line that lacks a name passes that check untouched, so every line can go through all three;
// the first value out of range stops the chain.
bool ExamineSettings(const std::string& line, std::string& corrections) {
  return ExaminePulses(line, corrections) && ExamineDifference(line, "CB11", corrections) &&
         ExamineDifference(line, "CB12", corrections);
}

}  // namespace

CMachineMotorSetupWizard::CMachineMotorSetupWizard(CControllerBus* bus, std::uint8_t address,
                                                   IMotorSetupWizardSheet* sheet)
    : CMachine(bus, address), m_pSheet(sheet) {}

CMachineMotorSetupWizard::~CMachineMotorSetupWizard() {
  // The optimisation must not report to a wizard that is going.
  Lifetime().End();
  StopOptimization();
}

void CMachineMotorSetupWizard::StopOptimization() {
  // The child is kept in a local and the guard cleared first, so that OnAbort, should the ending
  // child call it, no longer sees a running optimisation.
  CMachineOptimizeCurrentFilter* child = m_pOptimization.get();
  m_pOptimization.reset();
  // It must not keep working on the copy.
  if (child) child->OnParametersDeleted(m_pCopy.get());
  // Freed last: the child compares this address with the list it works on before it ends.
  m_pCopy.reset();
}

std::optional<std::string> CMachineMotorSetupWizard::Corrections(const std::string& answer, std::string* refused) {
  std::string corrections;
  std::size_t cr = answer.find('\r');
  // Only lines closed by a CR are examined, so an answer without one asks for nothing.
  if (cr == std::string::npos) return corrections;
  auto refuse = [&](const std::string& line) {
    if (refused) *refused = line;
    return std::nullopt;
  };
  const std::string first = answer.substr(0, cr);
  if (!ExamineSettings(first, corrections)) return refuse(first);
  std::size_t from = cr + 1;
  // An empty line ends the list, and text after the last CR is ignored. INDEX is looked for only
  // from the second line on.
  while ((cr = answer.find('\r', from)) != std::string::npos && cr > from) {
    const std::string line = answer.substr(from, cr - from);
    if (!ExamineDifference(line, "INDEX", corrections) || !ExamineSettings(line, corrections)) return refuse(line);
    from = cr + 1;
  }
  return corrections;
}

void CMachineMotorSetupWizard::Start() { m_nState = kIdle; }

// Keeps the values for the later states and starts a new count of test passes. The detector
// answers to this object, either through OnAnswer in kDetecting or through OnTimeout.
void CMachineMotorSetupWizard::SetBasics(std::uint8_t poles, float meanCurrent, float peakCurrent, int pulses) {
  m_nPoles = poles;
  m_fMeanCurrent = meanCurrent;
  m_fPeakCurrent = peakCurrent;
  m_nPulses = pulses;
  m_nPasses = 0;
  // Nothing is sent to a controller that is not there or of another family.
  m_nState = kDetecting;
  (new CMachineDetectController(Bus(), GetAddress(), this, false))->Start();
}

void CMachineMotorSetupWizard::Detected() {
  if (Bus()->GetFamily(GetAddress()) != kFamily) {
    Fail(NotDetected());
    return;
  }
  Go(kPoles);
}

std::string CMachineMotorSetupWizard::NotDetected() const {
  return std::string("No ") + kFamily + " controller detected at address " + std::to_string(GetAddress());
}

void CMachineMotorSetupWizard::StartCurrentFilterStep() { Go(kBandwidth); }

// Serves both real replies and the direct calls from Go, which pass empty strings. A sending state
// ignores its arguments; a reply that comes while idle falls to the default and does nothing.
void CMachineMotorSetupWizard::OnAnswer(const std::string& answer, const std::string& value) {
  switch (m_nState) {
    case kDetecting: Detected(); return;
    case kPoles: Send(Formatted("POL=%i", static_cast<int>(m_nPoles)), kPoles + 1); return;
    case kMeanCurrent: Send(Formatted("CA=%.2f", m_fMeanCurrent), kMeanCurrent + 1); return;
    case kPeakCurrent: Send(Formatted("CP=%.2f", m_fPeakCurrent), kPeakCurrent + 1); return;
    case kPulses:
      if (m_nPulses == 0) {
        Go(kMotorTest);
        return;
      }
      Send(Formatted("PR=%i", m_nPulses), kPulses + 1);
      return;
    case kPoles + 1:
    case kMeanCurrent + 1:
    case kPeakCurrent + 1:
    case kPulses + 1: Go(m_nState + 1); return;
    case kMotorTest: Send("MTEST", kMotorTestAnswer); return;
    case kMotorTestAnswer: ParseMotorTest(answer); return;
    case kCorrection: SendNextCorrection(); return;
    // One correction is sent per reply. After the last one the motor test runs again, to see
    // whether the controller now finds everything as set.
    case kCorrectionAnswer: Go(m_sCorrections.empty() ? kMotorTest : kCorrection); return;
    case kBandwidth: Send("MAXFREQ", kBandwidthAnswer); return;
    case kBandwidthAnswer:
      if (TakeSetting(answer, value, "MAXFREQ", answer_numbers::kHighestBandwidthIndex, m_nBandwidthIndex)) Go(kPwm);
      return;
    case kPwm: Send("CB2", kPwmAnswer); return;
    case kPwmAnswer: {
      int pwm = 0;
      // The limit of 1 makes the cast to a byte below lossless.
      if (!TakeSetting(answer, value, "CB2", 1, pwm)) return;
      m_nPwm = static_cast<std::uint8_t>(pwm);
      Go(kOptimize);
      return;
    }
    case kOptimize: StartOptimization(); return;
    case kOptimized: Finish(); return;
    default: return;
  }
}

bool CMachineMotorSetupWizard::TakeSetting(const std::string& answer, const std::string& value, const char* command,
                                           int highest, int& setting) {
  const std::optional<int> number = answer_numbers::NumberAfterEquals(answer, value, 0, highest);
  // Cut to a byte, or wrapped, it would choose another recipe.
  if (!number) {
    RefuseAnswer(answer, command);
    return false;
  }
  setting = *number;
  return true;
}

void CMachineMotorSetupWizard::ParseMotorTest(const std::string& answer) {
  std::string refused;
  const auto corrections = Corrections(answer, &refused);
  // A value out of range is an error reply to the test: nothing of it is sent.
  if (!corrections) {
    RefuseAnswer(refused, "MTEST");
    return;
  }
  m_sCorrections = *corrections;
  ++m_nPasses;
  // The count is checked before the corrections, so the fifth answer ends the test whatever it
  // holds; a run must succeed within four passes.
  if (m_nPasses == kMaxPasses) {
    platform::ShowMessage("Error: Unable to detect motor settings!");
    m_nState = kIdle;
    if (m_pSheet) m_pSheet->BackToBasics();
    return;
  }
  if (m_sCorrections.empty()) {
    // Set to idle before the sheet is called: if the sheet calls StartCurrentFilterStep at once, a
    // later write would wipe out the state that sets.
    m_nState = kIdle;
    if (m_pSheet) m_pSheet->StartCurrentFilterStep();
    return;
  }
  Go(kCorrection);
}

void CMachineMotorSetupWizard::SendNextCorrection() {
  const std::size_t cr = m_sCorrections.find('\r');
  const std::string command = m_sCorrections.substr(0, cr);
  // Removes the command with its CR before sending, since kCorrectionAnswer judges by what is
  // left. From "PR=4096\rCB11=2\r" the first call sends PR=4096 and leaves "CB11=2\r".
  m_sCorrections.erase(0, cr == std::string::npos ? cr : cr + 1);
  Send(command, kCorrectionAnswer);
}

void CMachineMotorSetupWizard::StartOptimization() {
  ICurrentFilterWindows* windows = InstalledCurrentFilterWindows();
  m_pCopy = Bus()->CopyCommandList(GetAddress());
  if (!windows || !m_pCopy) return;
  // State and guard must be in place before Start, because the child can fail inside that call and
  // OnAbort acts only in kOptimized.
  m_nState = kOptimized;
  // Not owned here: the child deletes itself, possibly within Start, so the pointer must not be
  // used after that.
  auto* optimization = new CMachineOptimizeCurrentFilter(Bus(), GetAddress(), m_nBandwidthIndex, m_nPwm, m_pCopy.get(),
                                                      this, *windows);
  m_pOptimization = optimization;
  optimization->Start();
}

void CMachineMotorSetupWizard::Finish() {
  // The child reported success and ends itself.
  m_pOptimization.reset();
  m_pCopy.reset();
  // Idle before the question, so that a reply arriving while the box is open starts nothing.
  m_nState = kIdle;
  const platform::Answer answer = platform::Questions().Ask(
      "All Done...\r\nWould you like to use could use AutoTune in Parameter Setup to improve performance",
      "Velantro32", platform::Buttons::OkCancel, platform::Icon::None);
  if (!m_pSheet) return;
  // Kept in a local so that no member is read once OpenAutoTuning has been called.
  IMotorSetupWizardSheet* sheet = m_pSheet;
  if (answer == platform::Answer::Ok) sheet->OpenAutoTuning(GetAddress());
  sheet->CloseWizard();
}

void CMachineMotorSetupWizard::OnAbort() {
  // A failed optimisation aborts the wizard as it goes.
  if (m_nState != kOptimized || m_pOptimization) return;
  // It said why: the copy is no longer needed, the user may start again.
  m_pCopy.reset();
  m_nState = kIdle;
  if (m_pSheet) m_pSheet->BackToBasics();
}

void CMachineMotorSetupWizard::OnTimeout(const std::string&) {
  std::string text = MessageCollector();
  // Emptied after copying, so that this text does not turn up again with a later failure.
  MessageCollector().clear();
  if (m_nState == kDetecting) text = NotDetected();
  Fail(text.empty() ? "Timeout while setting up the motor..." : text);
}

// Waiting on would keep the busy cursor for ever.
void CMachineMotorSetupWizard::Fail(const std::string& text) {
  platform::ShowMessage(text);
  StopOptimization();
  m_nState = kIdle;
  if (m_pSheet) m_pSheet->BackToBasics();
}

void CMachineMotorSetupWizard::Send(const std::string& text, int next) {
  // Set before sending: a refused command runs into Fail, which sets kIdle, and writing the state
  // afterwards would undo that.
  m_nState = next;
  if (!Bus()->SendCommand(GetAddress(), text, this)) OnTimeout(text);
}

// Runs the new state at once, nested in the caller's own OnAnswer. Callers return straight after
// it, as the state may already have moved on several steps.
void CMachineMotorSetupWizard::Go(int next) {
  m_nState = next;
  OnAnswer("", "");
}
