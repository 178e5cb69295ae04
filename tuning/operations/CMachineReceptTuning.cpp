/*
 * Carries out the controller side of the tuning wizard as numbered states. Send and Go set
 * m_nState; the answer, or Go's own empty call, then enters OnAnswer, which passes it to Step.
 * States 2 to 9 stop the program and set mode 0, 11 to 22 read the settings into the sheet, 23 to
 * 35 write them back, 36 to 64 run the identification tests, and 65 to 80 send the designed
 * filters. State 0 unlocks the controller and enables the wizard again. The current filter is left
 * to a child operation, and this one waits for its report.
 */
#include "tuning/operations/CMachineReceptTuning.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <utility>

#include "link/CControllerBus.h"
#include "machines/CMachineDetectController.h"
#include "machines/CMachineList.h"
#include "parameters/CParameters.h"
#include "platform/IQuestions.h"
#include "tuning/operations/AnswerNumbers.h"
#include "tuning/operations/CChildReport.h"
#include "tuning/operations/DesignWords.h"
#include "tuning/operations/IAutoTuneDialogs.h"
#include "tuning/operations/ICurrentFilterStarter.h"
#include "tuning/operations/IDolvimarSheet.h"
#include "tuning/operations/IRecipeTuningWindows.h"

namespace {

constexpr const char* kPassiveMode = "Varnelo Tuning requires controller to be in passive mode (mode 0)";
// Words 5 to 27 of a filter are sent, 23 in all; SendWord takes them from entries 1 to 23 of
// m_anParams.
constexpr int kFirstWord = 5;
constexpr int kLastWord = 27;
constexpr int kFirstSample = 2;
constexpr int kLastSample = 201;
// Sample index 2 lands in entry 8 and index 201 in entry 207, which makes the 208 entries handed
// over. The entries below 8 are left for the test's settings, filled in by DataDone.
constexpr int kSampleOffset = 6;
constexpr std::size_t kHandedOver = 208;
constexpr const char* kTorqueTest = "TUNE3=201";

// The settings page's values, in the order they are read and written.
enum Setting { kCP, kPR, kPOL, kCB2, kTDIR, kMAXFREQ, kSettingCount };
// Step finds the name by (state - 11) / 2, so the order must match the enum: state 15 gives 2,
// "POL".
constexpr const char* kSettingNames[kSettingCount] = {"CP", "PR", "POL", "CB2", "TDIR", "MAXFREQ"};

// The controller set up for the tests, before the current filter.
enum SetUpCommand { kSetUpCB2, kSetUpCP, kSetUpPR, kSetUpSTIME, kSetUpTDIR, kSetUpCB14, kSetUpMAXFREQ, kSetUpCount };

// The arguments pass through a variadic call, so their types must match the format. Text beyond
// 127 characters is cut.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// What the settings page holds of each whole-number setting.
std::pair<int, int> SettingRange(int setting) {
  // ReadSetting refuses an answer outside these limits. TDIR stops at 255 because the sheet takes
  // it as one byte, and CP is not checked here since it is no whole number.
  switch (setting) {
    case kCB2: return {0, 1};
    case kTDIR: return {0, UCHAR_MAX};
    case kMAXFREQ: return {0, answer_numbers::kHighestBandwidthIndex};
    default: return {INT_MIN, INT_MAX};
  }
}

char FirstChar(const std::string& value) { return value.empty() ? '\0' : value[0]; }

bool OkCancel(const std::string& text) {
  return platform::Questions().Ask(text, "Velantro32", platform::Buttons::OkCancel, platform::Icon::Warning) ==
         platform::Answer::Ok;
}

}  // namespace

CMachineReceptTuning::CMachineReceptTuning(CControllerBus* bus, std::uint8_t address, IRecipeTuningWindows& windows,
                                           ICurrentFilterStarter* currentFilter)
    : CMachine(bus, address), m_windows(windows), m_pCurrentFilter(currentFilter) {}

// Detaches the child first, then reports the end, then closes the sheet. The sheet's pointer is
// read out before the reset because it is still needed for DestroyWindow.
CMachineReceptTuning::~CMachineReceptTuning() {
  if (m_pChildReport) {
    // Not reached while the list keeps the child ahead of its parent; a child
    // left behind would work on a freed command list.
    m_pChildReport->Forget();
    if (CMachineList* list = Bus() ? Bus()->GetMachineList() : nullptr)
      list->NotifyParametersDeleted(m_pChildParameters.get());
  }
  m_windows.RecipeTuningEnded(*this);
  IDolvimarSheet* sheet = m_pSheet.get();
  m_pSheet.reset();
  if (sheet) sheet->DestroyWindow();
}

void CMachineReceptTuning::Start() {
  // The first answer after the detection then begins with the checks in Guard.
  m_nState = 2;
  (new CMachineDetectController(Bus(), GetAddress(), this, true))->Start();
}

void CMachineReceptTuning::OnAnswer(const std::string& answer, const std::string& value) {
  // Tested before each step, Go's direct calls included, so an aborted operation sends no further
  // command from here.
  if (m_bAbortRequested) {
    End();
    return;
  }
  Step(answer, value);
}

void CMachineReceptTuning::Step(const std::string& answer, const std::string& value) {
  const int state = m_nState;
  if (state >= 2 && state <= 9) {
    Guard(answer, value);
    return;
  }
  if (state >= 11 && state <= 22) {
    // Odd states ask for a setting and the even state after each takes the answer: 11 sends "CP"
    // and 12 reads it.
    if (state % 2 == 1) {
      Send(kSettingNames[(state - 11) / 2], state + 1);
    } else {
      ReadSetting(answer, value);
    }
    return;
  }
  if (state >= 23 && state <= 35) {
    // Here the even states write and the odd ones move on once the answer is in. State 24 writes
    // CP, 34 writes MAXFREQ, and 35 goes to state 1 for the step the user changed to.
    if (state % 2 == 0) {
      WriteSetting();
    } else {
      Go(state == 35 ? 1 : state + 1);
    }
    return;
  }
  if (state >= 38 && state <= 53) {
    SetUp();
    return;
  }
  switch (state) {
    case 0: Enable(true); return;
    case 1:
      // Wizard step 2 shows the controller's settings, so they are read before the wizard is
      // enabled; other steps go straight to state 0.
      if (m_nStep == 2) {
        Go(11);
        return;
      }
      if (m_nStep == 3 && m_pSheet) m_pSheet->ShowTestList();
      Go(0);
      return;
    case 36: BeginIdentification(); return;
    case 37: TakeVfactor(answer, value); return;
    case 54: StartCurrentFilter(); return;
    case 56:
    case 57:
    case 58:
    case 59:
    case 60: TorqueTest(); return;
    case 61: TorqueAnswer(answer, value); return;
    case 62:
      SetWantsPartAnswers(true);
      // DataDone compares this size with the later one to see whether an error came in while the
      // samples were read.
      m_nMessagesBeforeData = MessageCollector().size();
      m_came.Clear();
      Send("DATA", 63);
      return;
    case 63: DataDone(); return;
    case 64: HandOver(); return;
    case 65:
      m_nState = 66;
      Sent(Bus()->QueryMode(GetAddress(), this), "MO");
      return;
    case 66:
      // An empty value does not count as mode 0, so the user is asked then too. Declining sends
      // nothing and frees the wizard.
      if (FirstChar(value) == '0') {
        // PPAR is sent first when both filters are wanted; NextWord then turns to VPAR.
        Go(m_bSendPPAR ? 69 : 71);
        return;
      }
      Go(OkCancel(kPassiveMode) ? 67 : 0);
      return;
    case 67:
      m_nState = 68;
      Sent(Bus()->SetMode(GetAddress(), 0, this), "MO=0");
      return;
    case 68: Go(m_bSendPPAR ? 69 : 71); return;
    case 69: SendWord(true); return;
    case 70: NextWord(true); return;
    case 71: SendWord(false); return;
    case 72: NextWord(false); return;
    case 73: Send(Format("VFACTOR=%i", m_anParams[29]), 74); return;
    case 74: Go(75); return;
    case 75:
      // A sample time of 0.5 with a factor of 2 is sent as "STIME=1.00".
      Send(Format("STIME=%.2f", static_cast<double>(m_fSampleTime * m_fSampleFactor)), 76);
      return;
    case 76: Go(77); return;
    case 77: Send("LOAD=1", 78); return;
    case 78: Go(m_bSave ? 79 : 80); return;
    case 79:
      m_nState = 80;
      Sent(Bus()->SaveSetup(GetAddress(), this), "MS0");
      return;
    case 80:
      platform::ShowMessage("Filter Parameters has been successfully sent");
      Go(0);
      return;
    default: return;
  }
}

// Runs before the sheet exists, so a refusal by the user ends the whole operation instead of
// returning to the wizard.
void CMachineReceptTuning::Guard(const std::string& answer, const std::string& value) {
  switch (m_nState) {
    case 2:
      m_nState = 3;
      // If the status cannot be asked for, the user decides whether to halt a program that may be
      // running.
      if (Bus()->QueryProgramStatus(GetAddress(), this)) return;
      if (OkCancel("Warning: Possible Running Program will be Halted")) {
        Go(4);
        return;
      }
      platform::ShowMessage("Varnelo Tuning Aborted...");
      End();
      return;
    case 3:
      // An empty answer says nothing about the program, so the status is asked for again.
      if (answer.empty()) {
        Go(2);
        return;
      }
      if (FirstChar(value) == '0') {
        Go(6);
        return;
      }
      if (OkCancel("Varnelo Tuning requires the program to be stopped")) {
        Go(4);
        return;
      }
      End();
      return;
    case 4:
      m_nState = 5;
      if (Bus()->Halt(GetAddress(), this)) return;
      platform::ShowMessage(Format("No controller detected at address %i\r\nVarnelo Tuning aborted...",
                                   static_cast<int>(GetAddress())));
      End();
      return;
    case 5: Go(6); return;
    case 6:
      m_nState = 7;
      Sent(Bus()->QueryMode(GetAddress(), this), "MO");
      return;
    case 7:
      if (FirstChar(value) == '0') {
        Go(9);
        return;
      }
      if (OkCancel(kPassiveMode)) {
        Go(8);
        return;
      }
      End();
      return;
    case 8:
      m_nState = 9;
      Sent(Bus()->SetMode(GetAddress(), 0, this), "MO=0");
      return;
    default: CreateSheet(); return;
  }
}

// Reached once mode 0 is found or set. From here on a failed command returns to the wizard, as
// OnTimeout finds a sheet.
void CMachineReceptTuning::CreateSheet() {
  m_pSheet = m_windows.CreateSheet(*this);
  if (!m_pSheet) {
    End();
    return;
  }
  m_pSheet->LoadSettings();
  m_pSheet->Show();
  Go(0);
}

void CMachineReceptTuning::ReadSetting(const std::string& answer, const std::string& value) {
  // The even states 12 to 22 map to settings 0 to 5: state 16 gives 2, kPOL.
  const int setting = (m_nState - 12) / 2;
  std::optional<int> number;
  // Wrapped, a count, a direction, a bit or an index would show another
  // motor or loop and be written back on leaving the step.
  if (setting != kCP) {
    const auto [low, high] = SettingRange(setting);
    number = answer_numbers::NumberAfterEquals(answer, value, low, high);
    if (!number) {
      RefuseAnswer(answer, kSettingNames[setting]);
      return;
    }
  }
  // number is empty only for CP, whose case does not read it.
  if (m_pSheet) {
    switch (setting) {
      case kCP: m_pSheet->SetPeakCurrent(static_cast<float>(std::strtod(value.c_str(), nullptr))); break;
      case kPR: m_pSheet->SetPR(*number); break;
      case kPOL: m_pSheet->SetPOL(*number); break;
      // CB2 and the sheet's divider stand for each other: 1 is 4 and 0 is 1. WriteSetting and
      // SetUp turn them back the same way.
      case kCB2: m_pSheet->SetIntDiv(*number == 1 ? 4 : 1); break;
      case kTDIR: m_pSheet->SetTDIR(static_cast<std::uint8_t>(*number)); break;
      default: m_pSheet->SetBandwidthIndex(*number); break;
    }
  }
  Go(setting == kMAXFREQ ? 0 : m_nState + 1);
}

void CMachineReceptTuning::TakeVfactor(const std::string& answer, const std::string& value) {
  // Recorded x 100, and the gear the design is made for.
  const std::optional<int> vfactor =
      answer_numbers::NumberAfterEquals(answer, value, design_words::kLowestVfactor, design_words::kHighestVfactor);
  if (!vfactor) {
    RefuseAnswer(answer, "VFACTOR");
    return;
  }
  m_nVfactor = *vfactor;
  Go(38);
}

void CMachineReceptTuning::WriteSetting() {
  // Without a sheet there is nothing to write, so the states are passed through without a command.
  if (m_nState == 23 || !m_pSheet) {
    Go(m_nState + 1);
    return;
  }
  const IDolvimarSheet& sheet = *m_pSheet.get();
  const int setting = (m_nState - 24) / 2;
  const int next = m_nState + 1;
  switch (setting) {
    case kCP: Send(Format("CP=%.2f", static_cast<double>(sheet.GetPeakCurrent())), next); return;
    case kPR: Send(Format("PR=%i", sheet.GetPR()), next); return;
    case kPOL: Send(Format("POL=%i", sheet.GetPOL()), next); return;
    case kCB2: Send(Format("CB2=%i", sheet.GetIntDiv() == 4 ? 1 : 0), next); return;
    case kTDIR: Send(Format("TDIR=%i", static_cast<int>(sheet.GetTDIR())), next); return;
    default: Send(Format("MAXFREQ=%i", sheet.GetBandwidthIndex()), next); return;
  }
}

// Resets the counters, prepares the list of tests and asks for VFACTOR, whose answer leads into
// SetUp. The lock taken here is given back by Enable(true), or earlier for the current filter's
// child.
void CMachineReceptTuning::BeginIdentification() {
  if (!m_pSheet) return;
  Bus()->Lock(GetAddress(), this);
  // An "always" given in an earlier identification does not carry over to this one.
  m_bAlways = false;
  m_nTestNumber = 1;
  m_nTestOfPair = 0;
  m_nTestsDone = 0;
  m_nTestsPerTorque = 2;
  // With the current filter, the initialisation and a second torque this gives 2 + 1 + 1 + 2 = 6.
  // A torque search adds its four steps.
  m_nTestCount = 2 + (m_bUseCurrentFilter ? 1 : 0) + (m_bInitialise ? 1 : 0) + (m_bSecondTorque ? 2 : 0);
  if (!m_bFixedTorque) {
    m_nTestCount += 4;
    m_nSearchStep = 0;
  }
  m_nTorque = m_nTorque1;
  // Twice the start value makes the first search step half of it: from 40 the difference is 40 and
  // the step 20.
  m_nPrevTorque = 2 * m_nTorque;
  m_afMeasurement.fill(0.0f);
  // The order of the rows matters, because the tests set their status by index: 0 to 2 are these
  // three, and the torque tests start at 3.
  m_pSheet->AddTestRow("Sending Settings", "");
  m_pSheet->AddTestRow("Current filter", "");
  m_pSheet->AddTestRow("Initialization", "");
  if (m_bFixedTorque) {
    m_pSheet->AddTestRow(Format("1st torque test at %i%%", m_nTorque), "");
    m_pSheet->AddTestRow(Format("2nd torque test at %i%%", m_nTorque), "");
    if (m_bSecondTorque) {
      const int second = m_nTorque * m_nTorque2 / 100;
      m_pSheet->AddTestRow(Format("1st torque test at %i%%", second), "");
      m_pSheet->AddTestRow(Format("2nd torque test at %i%%", second), "");
    }
  }
  // On a refusal Prompt has already gone back to idle, so only the return is left.
  if (!Prompt()) return;
  Send("VFACTOR", 37);
}

// Sets mode 0 in state 38, then sends one command in each even state from 40 to 52; the odd states
// only move on. State 46 gives (46 - 40) / 2 = 3, the STIME command.
void CMachineReceptTuning::SetUp() {
  const int state = m_nState;
  if (state == 38) {
    m_pSheet->SetTestStatus(0, "BUSY", false);
    m_nState = 39;
    Sent(Bus()->SetMode(GetAddress(), 0, this), "MO=0");
    return;
  }
  // Must be tested before the odd states below, or 53 would pass on to 54 even when the current
  // filter is skipped.
  if (state == 53) {
    m_pSheet->SetTestStatus(0, "OK", false);
    m_pSheet->SetTestStatus(1, m_bUseCurrentFilter ? "BUSY" : "SKIPPED", false);
    Go(m_bUseCurrentFilter ? 54 : 56);
    return;
  }
  if (state % 2 == 1) {
    Go(state + 1);
    return;
  }
  const IDolvimarSheet& sheet = *m_pSheet.get();
  const int next = state + 1;
  switch ((state - 40) / 2) {
    case kSetUpCB2:
      // CB2 can express only the dividers 1 and 4, so another value stops the tests here.
      if (sheet.GetIntDiv() != 1 && sheet.GetIntDiv() != 4) {
        platform::ShowMessage("Invalid IntDiv...\r\nPlease contact author");
        Go(0);
        return;
      }
      Send(sheet.GetIntDiv() == 4 ? "CB2=1" : "CB2=0", next);
      return;
    case kSetUpCP: Send(Format("CP=%.2f", static_cast<double>(sheet.GetPeakCurrent())), next); return;
    case kSetUpPR: Send(Format("PR=%i", sheet.GetPR()), next); return;
    case kSetUpSTIME:
      // A longest sample time of 10 is sent as "STIME=0.50".
      Send(Format("STIME=%.2f", static_cast<double>(sheet.GetLongestSampleTime()) / 20.0), next);
      return;
    case kSetUpTDIR: Send(Format("TDIR=%i", static_cast<int>(sheet.GetTDIR())), next); return;
    case kSetUpCB14: Send("CB14=0", next); return;
    default: Send(Format("MAXFREQ=%i", sheet.GetBandwidthIndex()), next); return;
  }
}

// Gives the controller back so that the child can work on the same address. The child gets a copy
// of the command list that this object owns, so the copy has to last until the child has reported.
void CMachineReceptTuning::StartCurrentFilter() {
  Bus()->Unlock(GetAddress(), this);
  m_pChildParameters = Bus()->CopyCommandList(GetAddress());
  if (!m_pCurrentFilter || !m_pChildParameters) {
    // Nothing can run the optimisation: ends as its failure would.
    End();
    return;
  }
  m_pChildReport = std::make_unique<CChildReport>([this] { CurrentFilterDone(); }, [this] { CurrentFilterFailed(); });
  // Set before the start, because a report that comes at once already moves the state on.
  m_nState = kWaitForChild;
  const std::uint8_t pwm5kHz = m_pSheet->GetIntDiv() == 4 ? 1 : 0;
  // The child may report at once; nothing of this object is used afterwards.
  m_pCurrentFilter->StartOptimization(Bus(), GetAddress(), m_pSheet->GetBandwidthIndex(), pwm5kHz,
                                      m_pChildParameters.get(), *m_pChildReport);
}

void CMachineReceptTuning::ForgetChild() {
  m_pChildReport = nullptr;
  m_pChildParameters = nullptr;
}

// Takes the lock again, since the torque tests continue under it. OnAbort only leaves a flag while
// the child runs, so a requested end is carried out here.
void CMachineReceptTuning::CurrentFilterDone() {
  ForgetChild();
  if (m_bAbortRequested) {
    End();
    return;
  }
  Bus()->Lock(GetAddress(), this);
  m_pSheet->SetTestStatus(1, "OK", false);
  ++m_nTestNumber;
  if (!Prompt()) return;
  Go(56);
}

// A failed current filter ends the whole operation, not just this test.
void CMachineReceptTuning::CurrentFilterFailed() {
  ForgetChild();
  End();
}

// States 56 and 57 run or skip the initialisation, 58 sets the torque and 60 starts a test. A
// repeat at the same torque can therefore enter at 60.
void CMachineReceptTuning::TorqueTest() {
  switch (m_nState) {
    case 56:
      if (!m_bInitialise) {
        m_pSheet->SetTestStatus(2, "SKIPPED", false);
        Go(58);
        return;
      }
      m_pSheet->SetTestStatus(2, "BUSY", false);
      Send("TUNE2", 57);
      return;
    case 57:
      m_pSheet->SetTestStatus(2, "OK", false);
      ++m_nTestNumber;
      if (!Prompt()) return;
      Go(58);
      return;
    // Scales percent to the command's range in whole numbers: 50 gives 511, and 33 gives 337 after
    // rounding down.
    case 58: Send(Format("TTQ=%i", m_nTorque * 1022 / 100), 59); return;
    case 59: Go(60); return;
    default:
      if (m_bFixedTorque) {
        // Tests done, 0 to 3, fall on rows 3 to 6, which BeginIdentification added. A search has
        // no rows prepared, so each of its tests adds one.
        m_pSheet->SetTestStatus(m_nTestsDone + 3, "BUSY", false);
      } else {
        m_pSheet->AddTestRow(Format("Torque test at %i%%", m_nTorque), "BUSY");
      }
      Send(kTorqueTest, 61);
      return;
  }
}

void CMachineReceptTuning::TorqueAnswer(const std::string& answer, const std::string& value) {
  if (answer.empty()) {
    Go(0);
    return;
  }
  // With a fixed torque the result is not judged; the samples are read at once.
  if (m_bFixedTorque) {
    Go(62);
    return;
  }
  if (m_nSearchStep >= 4) {
    ++m_nSearchStep;
    if (m_nTestOfPair == 0) m_nTorque = std::min(2 * m_nTorque, 100);
    Go(62);
    return;
  }
  // Only a real -1 is the overflow; wrapped, 4294967295 would be one too.
  const std::optional<int> result = answer_numbers::NumberAfterEquals(answer, value, INT_MIN, INT_MAX);
  if (!result) {
    RefuseAnswer(answer, kTorqueTest);
    return;
  }
  // Each step is half the previous change, down after an overflow and up otherwise. From 40, with
  // 80 as the previous value, results OK, overflow, OK, OK give 60, 50, 55 and 57, the halves
  // being cut to whole numbers.
  const int d = std::abs((m_nPrevTorque - m_nTorque) / 2);
  const int before = m_nTorque;
  if (*result == -1) {
    m_nTorque -= d;
    m_pSheet->SetTestStatus(0, "OVERFLOW", true);
  } else {
    m_nTorque += d;
    m_pSheet->SetTestStatus(0, "OK", true);
  }
  m_nPrevTorque = before;
  ++m_nSearchStep;
  ++m_nTestNumber;
  if (!Prompt()) return;
  Go(58);
}

// Takes the index between the fourth character and the equals sign, so "DATA17=0.25" is sample 17
// and goes to entry 23. The length check keeps substr(4) inside the line.
bool CMachineReceptTuning::OnPartAnswer(const std::string& line) {
  const std::size_t equals = line.find('=');
  if (line.size() < 5 || equals == std::string::npos) return false;
  const long long n = std::strtoll(line.substr(4, equals - 4).c_str(), nullptr, 10);
  // Cut to 32 bits it could land on any sample: an error reply.
  if (n < INT_MIN || n > INT_MAX) {
    OnError(0, line, "DATA");
    return false;
  }
  // Index 1 is the count; others have no place in the record.
  if (n < kFirstSample || n > kLastSample) return false;
  const double v = std::strtod(line.c_str() + equals + 1, nullptr);
  // The libraries would identify the plant from it.
  if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) {
    OnError(0, line, "DATA");
    return false;
  }
  const auto sample = static_cast<float>(v);
  // The first test of a pair overwrites the entry and the second leaves the mean of both, so 0.2
  // and 0.4 give 0.3. That holds for the two tests per torque set in BeginIdentification; a third
  // would need other weights.
  float& entry = m_afMeasurement[static_cast<std::size_t>(n + kSampleOffset)];
  // In double, so that two large samples do not sum past the float.
  entry = m_nTestOfPair == 0 ? sample : static_cast<float>((static_cast<double>(entry) + sample) / 2.0);
  // Noted only for stored samples, so DataDone can tell that one is absent.
  m_came.Note(n);
  return false;
}

// Closes one test and chooses what follows: the second test of the pair, the second torque, or the
// hand-over. Incomplete samples go through OnTimeout, which reports them, turns part answers off
// and returns to the wizard.
void CMachineReceptTuning::DataDone() {
  // An error, a refused line or a sample that never came: these samples are not measured.
  if (MessageCollector().size() != m_nMessagesBeforeData || !m_came.Complete()) {
    OnTimeout("DATA");
    return;
  }
  IDolvimarSheet& sheet = *m_pSheet.get();
  if (m_bFixedTorque) {
    sheet.SetTestStatus(m_nTestsDone + 3, "OK", false);
  } else {
    sheet.SetTestStatus(0, "OK", true);
  }
  SetWantsPartAnswers(false);
  // Entries 1 to 7 describe the test and lie in front of the samples. A peak current of 2.5 is
  // recorded as 250.
  m_afMeasurement[1] = static_cast<float>(m_nTorque);
  m_afMeasurement[2] = sheet.GetLongestSampleTime();
  m_afMeasurement[3] = static_cast<float>(sheet.GetIntDiv());
  m_afMeasurement[4] = static_cast<float>(sheet.GetPeakCurrent() * 100.0);
  m_afMeasurement[5] = static_cast<float>(sheet.GetBandwidthIndex());
  m_afMeasurement[6] = static_cast<float>(m_nVfactor * 100);
  m_afMeasurement[7] = 0.0f;
  ++m_nTestOfPair;
  ++m_nTestsDone;
  // Only a view of m_afMeasurement, which is cleared before the second torque, so the sheet has to
  // copy what it keeps.
  const std::span<const float> record(m_afMeasurement.data(), kHandedOver);
  if (m_nTestOfPair != m_nTestsPerTorque) {
    ++m_nTestNumber;
    if (!Prompt()) return;
    // Goes to 60 and not 58, as the torque is already set for the pair.
    Go(60);
    return;
  }
  // With two tests per torque, the fourth test completes the second pair.
  if (m_nTestsDone == 2 * m_nTestsPerTorque) {
    sheet.StoreMeasurement2(record);
    Go(64);
    return;
  }
  sheet.StoreMeasurement1(record);
  if (!m_bSecondTorque) {
    // An empty record stands for no second measurement, so one from an earlier run is not paired
    // with this one.
    sheet.StoreMeasurement2({});
    Go(64);
    return;
  }
  // Cleared with the samples, so that the next pair starts by overwriting. The new torque has to
  // be sent, hence state 58.
  m_nTestOfPair = 0;
  m_afMeasurement.fill(0.0f);
  m_nTorque = m_nTorque * m_nTorque2 / 100;
  ++m_nTestNumber;
  if (!Prompt()) return;
  Go(58);
}

// The settings used for the tests are stored as the measured ones before the sheet is told that
// the identification is done.
void CMachineReceptTuning::HandOver() {
  IDolvimarSheet& sheet = *m_pSheet.get();
  sheet.SaveMeasurement();
  sheet.BuildMeasurementImage(1.0f);
  sheet.SetMeasuredSampleTime(sheet.GetLongestSampleTime());
  sheet.SetMeasuredIntDiv(sheet.GetIntDiv());
  sheet.SetMeasuredPeakCurrent(sheet.GetPeakCurrent());
  sheet.SetMeasuredBandwidth(sheet.GetBandwidthIndex());
  sheet.OnIdentificationDone();
  Go(0);
}

void CMachineReceptTuning::SendWord(bool position) {
  const int i = m_nSendIndex;
  const char* block = position ? "PPAR" : "VPAR";
  const std::int32_t word = m_anParams[static_cast<std::size_t>(i - 4)];
  const int next = position ? 70 : 72;
  // Words 5 to 10 are sent as fractions of 4096, so 6144 goes out as 1.5000. The others are sent
  // whole, word 21 after scaling by the VFACTOR ratio.
  if (i <= 10) {
    Send(Format("%s%i=%6.4f", block, i, word / 4096.0), next);
  } else if (i == 21) {
    // In range: the send was refused otherwise.
    Send(Format("%s%i=%i", block, i, static_cast<int>(design_words::ScaledGain(word, m_fVfactorRatio))), next);
  } else {
    Send(Format("%s%i=%i", block, i, static_cast<int>(word)), next);
  }
}

void CMachineReceptTuning::NextWord(bool position) {
  if (m_nSendIndex < kLastWord) {
    ++m_nSendIndex;
    Go(position ? 69 : 71);
    return;
  }
  if (position && m_bSendVPAR) {
    // The index stands at 27 after PPAR, so VPAR needs it set back to the first word.
    m_nSendIndex = kFirstWord;
    Go(71);
    return;
  }
  Go(73);
}

// Also the way out for commands the bus refuses and for incomplete data, so those end like a real
// timeout. An empty command or a requested abort ends the operation.
void CMachineReceptTuning::OnTimeout(const std::string& command) {
  if (m_bAbortRequested || command.empty()) {
    End();
    return;
  }
  if (!MessageCollector().empty()) {
    platform::ShowMessage("Error(s)/Warning(s) occured when processing command:\r\n" + Named(command) + "\r\n" +
                          MessageCollector());
    // Cleared so that a later timeout does not report these messages again.
    MessageCollector().clear();
  } else {
    platform::ShowMessage("Timeout during: " + Named(command));
  }
  // A failure during DATA would otherwise leave part answers switched on.
  SetWantsPartAnswers(false);
  // Before the wizard is open there is nothing to go back to.
  if (!m_pSheet) {
    End();
    return;
  }
  Go(kIdle);
}

// Ends at once only when no answer and no child is awaited. Otherwise the flag is left, and the
// next answer, timeout or child's report ends the operation.
void CMachineReceptTuning::OnAbort() {
  const bool childRuns = m_nState == kWaitForChild && m_pChildReport;
  if ((m_nState == kIdle || m_nState == kWaitForChild) && !childRuns) {
    End();
    return;
  }
  // The child holds this operation's command list: it ends first.
  m_bAbortRequested = true;
}

void CMachineReceptTuning::OnStepChanged(int step) {
  if (step == m_nStep) return;
  Enable(false);
  // Chosen by the step being left, so before m_nStep changes: leaving step 2 writes its settings
  // first and reaches state 1 through 35.
  m_nState = m_nStep == 2 ? 23 : 1;
  m_nStep = static_cast<std::uint8_t>(step);
  OnAnswer("", "");
}

// torque2Percent is a share of the first torque: 60 and 50 run the second pair at 30.
void CMachineReceptTuning::StartIdentification(bool fixedTorque, int torque1Percent, bool secondTorque,
                                               int torque2Percent, bool useCurrentFilter, bool initialise) {
  m_bFixedTorque = fixedTorque;
  m_nTorque1 = torque1Percent;
  m_bSecondTorque = secondTorque;
  m_nTorque2 = torque2Percent;
  m_bUseCurrentFilter = useCurrentFilter;
  m_bInitialise = initialise;
  Enable(false);
  Go(36);
}

// Refusals come before anything is changed, so the wizard stays enabled and the earlier parameters
// are kept. The check of the words also covers the scaled gain that SendWord computes later.
void CMachineReceptTuning::SendParameters(const Params& params, float vfactorRatio, float sampleFactor,
                                          float sampleTime, bool sendPPAR, bool sendVPAR, bool save) {
  if (!sendPPAR && !sendVPAR) {
    platform::ShowMessage("You have to specify at least one filter!!!");
    return;
  }
  if (const auto refusal = design_words::Refusal(params, vfactorRatio)) {
    platform::ShowMessage(*refusal);
    return;
  }
  Enable(false);
  m_bSendPPAR = sendPPAR;
  m_bSendVPAR = sendVPAR;
  m_bSave = save;
  m_fVfactorRatio = vfactorRatio;
  m_fSampleFactor = sampleFactor;
  m_fSampleTime = sampleTime;
  m_anParams = params;
  m_nSendIndex = kFirstWord;
  Go(65);
}

// "Always" answers the remaining questions of this identification; a choice other than it or OK
// stops the tests.
bool CMachineReceptTuning::ConfirmNextTest() {
  if (m_bAlways) return true;
  const int choice = m_windows.AskNextTest(Format("Press OK to start tunetest no. %i of %i", m_nTestNumber,
                                                  m_nTestCount));
  if (choice == IAutoTuneDialogs::kOk) return true;
  if (choice != IAutoTuneDialogs::kAlways) return false;
  m_bAlways = true;
  return true;
}

// On false the operation has already gone back to idle, so the caller must only return.
bool CMachineReceptTuning::Prompt() {
  if (ConfirmNextTest()) return true;
  Go(kIdle);
  return false;
}

// The state is set before sending, so the answer meets the right step. A refused command runs
// OnTimeout inside this call, and that may delete the object, so callers do nothing afterwards.
void CMachineReceptTuning::Send(const std::string& text, int next) {
  m_nState = next;
  Sent(Bus()->SendCommand(GetAddress(), text, this), text);
}

void CMachineReceptTuning::Sent(bool queued, const std::string& what) {
  // Refused (a scan runs, another operation holds the controller): nothing
  // would ever answer.
  if (!queued) OnTimeout(what);
}

// Runs the next state inside this call. The object may be gone when it returns, so it has to be
// the caller's last action.
void CMachineReceptTuning::Go(int next) {
  m_nState = next;
  OnAnswer("", "");
}

// Switching off only disables the wizard; the lock is taken separately in BeginIdentification.
void CMachineReceptTuning::Enable(bool on) {
  if (on) {
    // Every way out of an identification ends here: the controller is free again.
    Bus()->Unlock(GetAddress(), this);
  }
  if (m_pSheet) m_pSheet->EnableWizard(on);
}

// Requires an object made with new, and callers return without touching a member. The destructor
// closes the sheet.
void CMachineReceptTuning::End() { delete this; }
