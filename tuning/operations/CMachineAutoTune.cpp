/*
 * Runs the tune as a state machine in which m_nState names the step that handles the next answer.
 * Start launches the controller detection, and each answer passes through OnAnswer to Step, which
 * sends the next command or moves on at once through Continue. States 2 to 9 set up the motor, 10
 * to 14 run the tests, 15 to 18 calculate and send the filter, and 19 to 23 save, restore and
 * finish. The object deletes itself in End, so code must return directly after any call that can
 * lead there.
 */
#include "tuning/operations/CMachineAutoTune.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "link/CControllerBus.h"
#include "link/LineText.h"
#include "machines/CMachineDetectController.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/IQuestions.h"
#include "tuning/AutoTuneValues.h"
#include "tuning/CVelantro_error.h"
#include "tuning/operations/AnswerNumbers.h"
#include "tuning/operations/IAutoTuneDialogs.h"
#include "tuning/operations/ICurrentFilterStarter.h"
#include "tuning/operations/ITunePage.h"

namespace {

constexpr const char* kTimeout = "Timeout while tuning...";
// 60 s x 2^21 x 19531: the controller's velocity scale.
constexpr double kVfactorScale = 2457568542720.0;
constexpr int kMaxVfactor = 256;
constexpr int kLastCoefficient = 27;
constexpr std::array<float, 10> kPoleRadius{0.95f, 0.936f, 0.917f, 0.892f, 0.861f,
                                            0.82f, 0.768f, 0.7f,   0.613f, 0.5f};

// The integer after the first '=' (the whole text when there is none),
// held to the int range.
int NumberAfterEquals(const std::string& text) {
  const long long v = std::strtoll(linetext::ValueOf(text).c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// A value in hundredths, rounded; a motor value outside what the frame can
// hold is held to its edge instead of wrapping.
std::uint32_t Hundredths(double value) {
  const double rounded = value * 100.0 + 0.5;
  // Written as a negation so that NaN also gives 0.
  if (!(rounded >= 0.0)) return 0;
  if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<std::uint32_t>(rounded);
}

}  // namespace

CMachineAutoTune::CMachineAutoTune(CControllerBus* bus, std::uint8_t address, int maxVelocity, double peakCurrent,
                                   double sampleTime, int testTorque, int direction, std::uint8_t prefilterLevel,
                                   std::uint8_t filterSpeed, bool recalculate, int vfactor, CParameters* parameters,
                                   bool currentFilter, Windows windows)
    : CMachine(bus, address),
      m_nMaxVelocity(maxVelocity),
      m_dPeakCurrent(peakCurrent),
      m_dSampleTime(sampleTime),
      m_nTestTorque(testTorque),
      m_nMaxTestTorque(testTorque),
      m_nDirection(direction),
      m_nVfactor(vfactor),
      m_byPrefilterLevel(prefilterLevel),
      m_byFilterSpeed(filterSpeed),
      m_bRecalculate(recalculate),
      m_pParameters(parameters),
      m_bCurrentFilter(currentFilter),
      m_windows(windows) {}

CMachineAutoTune::~CMachineAutoTune() {
  // Gives the page its controls back however the run ended; OnParametersDeleted clears the pointer
  // when the page is closing.
  if (m_windows.page) m_windows.page->EnableControls(true);
}

void CMachineAutoTune::Start() {
  m_byTune3Half = 3;
  m_nPrompts = 0;
  // Counts prompts: one before TUNE2 and four before TUNE3 runs, plus one for the current filter.
  m_nTotalSteps = m_bCurrentFilter ? 6 : 5;
  m_bAlways = false;
  m_nState = 0;
  m_afData.fill(0.0f);
  if (m_bRecalculate && m_windows.page) m_windows.page->LoadData(m_afData);
  (new CMachineDetectController(Bus(), GetAddress(), this, true))->Start();
}

int CMachineAutoTune::CalcVfactor(int maxVelocity, int pr, double sampleTime) {
  const double divisor = static_cast<double>(maxVelocity) * static_cast<double>(pr) * 4.0 * sampleTime * 20.0;
  // A zero, negative or undefined divisor gives the smallest factor.
  if (!(divisor > 0.0)) return 1;
  const double v = (kVfactorScale / divisor + 1.0) / 2.0;
  if (!(v >= 1.0)) return 1;
  // Held before it becomes an integer: a tiny divisor leaves the int range.
  if (v >= kMaxVfactor) return kMaxVfactor;
  // v lies from 1 to below 256 here, and the largest power of two not above it is taken. Velocity
  // 6000, PR 10000 and sample time 10 give a divisor of 4.8e10, a v of about 26.1 and so 16.
  const int whole = static_cast<int>(v);
  int power = 1;
  while (power * 2 <= whole) power *= 2;
  return power;
}

float CMachineAutoTune::PoleRadius(int filterSpeed) {
  // Out-of-range speeds take the nearest end of the table: 12 uses entry 9, which is 0.5.
  const int index = std::clamp(filterSpeed, 0, static_cast<int>(kPoleRadius.size()) - 1);
  return kPoleRadius[static_cast<std::size_t>(index)];
}

void CMachineAutoTune::OnAnswer(const std::string& answer, const std::string& value) {
  // While a child runs, the next answer is its report. If the parameter set went away meanwhile,
  // the run ends here instead of going on.
  if (m_bChildRunning) {
    m_bChildRunning = false;
    if (m_bOrphaned) {
      End();
      return;
    }
  }
  Step(m_nState, answer, value);
}

void CMachineAutoTune::Step(int state, const std::string& answer, const std::string& value) {
  switch (state) {
    case 0:
      // Leaving state 0 first lets OnTimeout show a message if the query is refused; in state 0 it
      // stays silent.
      m_nState = 1;
      Sent(Bus()->QueryMode(GetAddress(), this), "MO");
      return;
    case 1: ReadMode(answer); return;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: SetUpMotor(state, value); return;
    case 9: StartCurrentFilter(answer, value); return;
    case 10:
    case 11:
    case 12: RunTest(state, answer); return;
    case 13: TestResult(answer); return;
    // One run's samples are in. Another TUNE3 follows until every counted prompt has been used.
    case 14:
      SetWantsPartAnswers(false);
      Continue(m_nPrompts == m_nTotalSteps ? 15 : 12);
      return;
    case 15: Calculate(); return;
    case 16: SendCoefficient(true); return;
    case 17: SendCoefficient(false); return;
    case 18: Send(Format("VFACTOR=%i", m_nVfactor), 19); return;
    case 19: {
      // The page gets the samples before the question, so they are kept whatever the choice.
      // Without dialogs the choice is cancel: neither save nor reset, but the run still goes on to
      // its end.
      if (m_windows.page) m_windows.page->KeepData(m_afData);
      const int choice = m_windows.dialogs ? m_windows.dialogs->AskSaveReset() : IAutoTuneDialogs::kCancel;
      m_bSave = choice == IAutoTuneDialogs::kSave || choice == IAutoTuneDialogs::kSaveAndReset;
      m_bReset = choice == IAutoTuneDialogs::kSaveAndReset;
      Continue(20);
      return;
    }
    case 20:
    case 21:
    case 22: SaveAndReset(state); return;
    case 23: Finish(); return;
    default: return;
  }
}

void CMachineAutoTune::ReadMode(const std::string& answer) {
  // Kept so that state 22 can restore it after the tune.
  m_byOldMode = static_cast<std::uint8_t>(NumberAfterEquals(answer));
  // A recalculation has its samples already and skips motor setup and tests.
  const int next = m_bRecalculate ? 15 : 2;
  if (m_byOldMode == 0) {
    Continue(next);
    return;
  }
  m_nState = next;
  Sent(Bus()->SetMode(GetAddress(), 0, this), "MO=0");
}

// Each case sends one command and names the state that takes its answer, so the reply to "PR" from
// case 3 is read in case 4.
void CMachineAutoTune::SetUpMotor(int state, const std::string& value) {
  switch (state) {
    case 2: Send(Format("CP=%.4f", m_dPeakCurrent), 3); return;
    case 3: Send("PR", 4); return;
    case 4:
      m_nPR = NumberAfterEquals(value);
      if (CParameter* pr = m_pParameters ? m_pParameters->Find("PR") : nullptr) pr->SetInt(m_nPR);
      Send(Format("STIME=%.4f", m_dSampleTime), 5);
      return;
    case 5: Send("LOAD=1", 6); return;
    case 6: Send(Format("TDIR=%i", m_nDirection), 7); return;
    case 7: Send("CB14=0", 8); return;
    default: Send("MAXFREQ", 9); return;
  }
}

void CMachineAutoTune::StartCurrentFilter(const std::string& answer, const std::string& value) {
  // It chooses the current filter's bandwidth and is kept for the next start.
  const std::optional<int> maxFreq =
      answer_numbers::NumberAfterEquals(answer, value, 0, answer_numbers::kHighestBandwidthIndex);
  if (!maxFreq) {
    RefuseAnswer(answer, "MAXFREQ");
    return;
  }
  m_nMaxFreq = *maxFreq;
  Status("Calculating current filter coefficients.\r\n");
  Status("Performing current filter experiments.\r\n");
  if (!m_bCurrentFilter) {
    Continue(10);
    return;
  }
  if (!Prompt()) {
    Cancel();
    return;
  }
  if (!m_windows.currentFilter) {
    // Nothing can run the optimisation: ends as its failure would.
    End();
    return;
  }
  const CParameter* cb = m_pParameters ? m_pParameters->Find("CB") : nullptr;
  const auto pwm5kHz = static_cast<std::uint8_t>(cb ? cb->GetIntAt(2) : 0);
  // Set before the start, because the child's success resumes the run at state 10.
  m_nState = 10;
  m_bChildRunning = true;
  // The child may report at once; nothing of this object is used afterwards.
  m_windows.currentFilter->StartOptimization(Bus(), GetAddress(), m_nMaxFreq, pwm5kHz, m_pParameters, *this);
}

void CMachineAutoTune::RunTest(int state, const std::string&) {
  switch (state) {
    case 10:
      if (!Prompt()) {
        Cancel();
        return;
      }
      m_bTorqueReduced = false;
      Send("TUNE2", 11);
      return;
    case 11: Send(Format("TTQ=%i", m_nTestTorque), 12); return;
    default:
      if (!Prompt()) {
        Cancel();
        return;
      }
      // Slot 0 holds the number of samples asked for, 2 * 3 = 6; TestResult and OnPartAnswer take
      // the expected count from it.
      m_afData[0] = 2.0f * m_byTune3Half;
      Send(Format("TUNE3=%.0f", static_cast<double>(m_afData[0])), 13);
      return;
  }
}

// State 13 serves two answers, TUNE3's and DATA's; the part-answer flag, set only just before DATA
// is sent, tells them apart.
void CMachineAutoTune::TestResult(const std::string& answer) {
  // The DATA answer ran out before its last value: the samples are incomplete.
  if (WantsPartAnswers()) {
    SetWantsPartAnswers(false);
    OnTimeout("DATA");
    return;
  }
  // A negative result repeats the test at half the torque, so 5 goes to 2, then 1, and ends at 0.
  // The failed run used up a prompt, hence the extra step in the total.
  if (NumberAfterEquals(answer) < 0) {
    m_bTorqueReduced = true;
    m_nTestTorque /= 2;
    m_nTotalSteps += 1;
    if (m_nTestTorque == 0) {
      platform::ShowMessage("Unable to complete auto tuning...\r\n(TTQ/Tune3 problem)");
      End();
      return;
    }
    Continue(11);
    return;
  }
  m_nDataIndex = 0;
  // Fresh for each run, so indexes from an earlier run cannot complete this one.
  m_came = CDataIndexes(1, static_cast<int>(m_afData[0]));
  SetWantsPartAnswers(true);
  Send("DATA", 13);
}

bool CMachineAutoTune::OnPartAnswer(const std::string& line) {
  if (m_nState != 13) {
    platform::ShowMessage("AutoTune ParmAnswer: " + line);
    return false;
  }
  // Each value goes where its own index says: a line without one is no value,
  // and the answer is whole only when every index came.
  std::size_t i = 0;
  while (i < line.size() && std::isalpha(static_cast<unsigned char>(line[i]))) ++i;
  if (i == line.size() || !std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  const long long n = std::strtoll(line.c_str() + i, nullptr, 10);
  const auto expected = static_cast<long long>(m_afData[0]);
  // Checks the index against both the requested count and the array before it is used to write.
  if (n < 1 || n > expected || n >= static_cast<long long>(m_afData.size())) return false;
  m_nDataIndex = static_cast<int>(n);
  const auto v = static_cast<float>(NumberAfterEquals(line));
  float& entry = m_afData[static_cast<std::size_t>(n)];
  // Averages with the value so far, and 0 counts as no value yet. Runs of 100, 110, 120 and 130
  // give 100, 105, 112.5 and 121.25, so the latest run weighs half.
  entry = entry == 0.0f ? v : (v + entry) / 2.0f;
  m_came.Note(n);
  if (!m_came.Complete()) return false;
  // Leaving state 13 marks the samples as complete; otherwise TestResult would treat the end of
  // DATA as a time-out.
  m_nState = 14;
  return true;
}

void CMachineAutoTune::Calculate() {
  Status("Calculating filter coefficients.\r\n");
  Status("Placing Poles and zeroes.\r\n");
  AutoTuneValues& vital = VitalValues();
  // A recalculation never asks the controller for PR, so it uses the one stored by the last full
  // tune.
  if (m_bRecalculate) m_nPR = static_cast<int>(std::min<std::uint32_t>(vital.vitalPr, INT_MAX));
  // A VFACTOR given by the caller is kept; only 0 asks for a calculated one.
  if (m_nVfactor == 0) m_nVfactor = CalcVfactor(m_nMaxVelocity, m_nPR, m_dSampleTime);
  const float radius = PoleRadius(m_byFilterSpeed);
  if (!m_bRecalculate) {
    vital.vitalPr = static_cast<std::uint32_t>(std::max(0, m_nPR));
    // A recalculation reads no MAXFREQ: the last one stays.
    vital.vitalMaxFreq = static_cast<std::uint32_t>(std::max(0, m_nMaxFreq));
  }
  vital.vitalCp = Hundredths(m_dPeakCurrent);
  vital.vitalTs = Hundredths(m_dSampleTime);
  // Slot 1 carries the test torque into the filter calculation, replacing the first sample.
  m_afData[1] = static_cast<float>(m_nTestTorque);
  try {
    m_filter.Calculate(radius, m_byPrefilterLevel, m_nVfactor, m_afData, m_byPrefilterLevel != 0);
  } catch (const CVelantro_error&) {
    platform::ShowMessage("An error occured: The equation system could not be solved!");
    End();
    return;
  }
  m_byCoefIndex = 5;
  Continue(16);
}

void CMachineAutoTune::SendCoefficient(bool position) {
  const int i = m_byCoefIndex;
  Status("Sending Filter Data to KDV20.\r\n");
  // The 46 coefficients are numbered 0 to 45 across both sets: PPAR5 shows 0%, PPAR27 48%, VPAR5
  // 51% and VPAR27 100%.
  Status(Format("(%i%%)\r\n", ((position ? i - 5 : i + 18) * 100) / 45));
  const auto index = static_cast<std::uint8_t>(i);
  const std::string text =
      position ? Format("PPAR%i=%.4f", i, static_cast<double>(m_filter.GetPpar(index)))
               : Format("VPAR%i=%.4f", i, static_cast<double>(m_filter.GetVpar(index)));
  const bool last = i == kLastCoefficient;
  // Going back to 5 after the last PPAR lets the VPAR pass start at its own first index. Until
  // then the state stays the same and each answer sends the next coefficient.
  m_byCoefIndex = static_cast<std::uint8_t>(last ? 5 : i + 1);
  Send(text, last ? (position ? 17 : 18) : m_nState);
}

void CMachineAutoTune::SaveAndReset(int state) {
  switch (state) {
    case 20:
      if (!m_bSave) {
        Continue(21);
        return;
      }
      m_nState = 21;
      Sent(Bus()->SaveSetup(GetAddress(), this), "MS0");
      return;
    case 21:
      if (!m_bReset) {
        Continue(22);
        return;
      }
      // Goes past state 22, so the old mode is not written after a reset.
      m_nState = 23;
      Sent(Bus()->Reset(GetAddress(), this), "RESET");
      return;
    default:
      // Mode 0 was never changed by ReadMode, so there is nothing to restore.
      if (m_byOldMode == 0) {
        Continue(23);
        return;
      }
      m_nState = 23;
      Sent(Bus()->SetMode(GetAddress(), m_byOldMode, this), "MO=" + std::to_string(m_byOldMode));
      return;
  }
}

void CMachineAutoTune::Finish() {
  Status("Press the 'Tune' button to calculate filter coefficients.\r\n\r\n");
  // Full scale is 1023: a torque of 512 shows as 50.0%.
  Status(Format("Test Torque was: %.1f%%", m_nTestTorque / 10.23));
  // Copied because End deletes this object before the message is shown.
  const bool tuned = !m_bRecalculate;
  End();
  if (tuned) platform::ShowMessage("Filter Succesfully tuned\r\nNotice that the Actual Position 'AP' has changed");
}

bool CMachineAutoTune::Prompt() {
  // Counted even when the user chose not to be asked again, since state 14 compares this count
  // with the total to end the tests.
  ++m_nPrompts;
  if (m_bAlways) return true;
  // The second of five prompts shows 1 * 100 / 5 = 20%.
  const unsigned percent = static_cast<unsigned>(m_nPrompts - 1) * 100u / static_cast<unsigned>(m_nTotalSteps);
  const std::string text = Format("Press OK to start next tunetest (%u%% complete)", percent);
  const int choice = m_windows.dialogs ? m_windows.dialogs->AskNextTest(text) : IAutoTuneDialogs::kCancel;
  if (choice == IAutoTuneDialogs::kOk) return true;
  if (choice != IAutoTuneDialogs::kAlways) return false;
  m_bAlways = true;
  return true;
}

void CMachineAutoTune::Send(const std::string& text, int next) {
  // Set before the command goes out, so an answer finds the state meant for it. A refusal aborts
  // the run inside Sent, so callers touch no member afterwards.
  m_nState = next;
  Sent(Bus()->SendCommand(GetAddress(), text, this), text);
}

void CMachineAutoTune::Sent(bool queued, const std::string& what) {
  // Refused (a scan runs, another operation holds the controller): nothing
  // would ever answer.
  if (!queued) OnTimeout(what);
}

// Runs the next step inside this call with empty texts, so the target state must not read an
// answer. The object may be gone on return.
void CMachineAutoTune::Continue(int next) {
  m_nState = next;
  OnAnswer("", "");
}

void CMachineAutoTune::OnTimeout(const std::string&) {
  if (m_nState != 0) {
    // Collected messages replace the general time-out text and are cleared so that they are not
    // shown twice.
    if (!MessageCollector().empty()) {
      platform::ShowMessage(MessageCollector());
      MessageCollector().clear();
    } else {
      platform::ShowMessage(kTimeout);
    }
  }
  Abort();
}

void CMachineAutoTune::OnAbort() { End(); }

void CMachineAutoTune::OnParametersDeleted(CParameters* parameters) {
  if (parameters != m_pParameters) return;
  // The sheet closes with its page: neither may be used again.
  m_pParameters = nullptr;
  m_windows.page = nullptr;
  if (m_bChildRunning) {
    // The child works on the same set and reports its end to this object.
    m_bOrphaned = true;
    return;
  }
  End();
}

void CMachineAutoTune::Cancel() {
  platform::ShowMessage("Cancelled...");
  End();
}

// Requires an object made with new.
void CMachineAutoTune::End() { delete this; }

void CMachineAutoTune::Status(const std::string& text) {
  if (m_windows.page) m_windows.page->ShowStatus(text);
}
