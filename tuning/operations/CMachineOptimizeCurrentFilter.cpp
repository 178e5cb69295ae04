/*
 * Tunes the current filter in numbered states that OnAnswer steps through as replies come in. The
 * mode is read and, if needed, set to 0; then the step test runs and its eight values are
 * collected line by line in OnPartAnswer. RunTune passes them by files to the library, and the
 * words read back are sent to the controller, followed by KPHASE, CGAIN and the former mode. The
 * object deletes itself in End, and its destructor tells the page that it is done, or the parent
 * that it failed. After a call that may reach End, no member may be touched.
 */
#include "tuning/operations/CMachineOptimizeCurrentFilter.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "link/CControllerBus.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/RegularFileReader.h"
#include "platform/AtomicFileWriter.h"
#include "platform/CurrentFolderGuard.h"
#include "platform/Files.h"
#include "platform/IQuestions.h"
#include "tuning/operations/AnswerNumbers.h"
#include "tuning/operations/LibraryWarnings.h"

namespace {

constexpr const char* kTimeout = "Timeout while Optimizing filter...";
// Two states per word, an even one that sends and an odd one that takes the reply. Seven words for
// VPAR and seven for PPAR fill states 8 to 35, so a change to kIndexes moves kKphaseState and all
// that follows.
constexpr int kFirstWordState = 8;
constexpr int kKphaseState = 36;
constexpr int kLastState = 42;
// Places within VPAR and PPAR that receive the words 1 to 7 of m_anParams, in this order.
constexpr std::array<int, 7> kIndexes{0, 1, 2, 3, 4, 28, 29};
constexpr std::array<const char*, 5> kBandwidths{"400", "650", "1000", "1200", "1600"};
// The position in the table is the bit number in the library's result.
constexpr std::array<const char*, 10> kFlagTexts{
    "WARNING: FILTER ZERO PLACED OUTSIDE UNITCIRCLE !",
    "WARNING: FILTER POLE PLACED OUTSIDE UNITCIRCLE !",
    "ERROR: CLOSED LOOP POLE PLACED OUTSIDE UNITCIRCLE !",
    "ERROR: CLOSED LOOP SIGN IS NEGATIVE !",
    "ERROR: PARAMETER OUT OF RANGE",
    "ERROR: Exception in KALDREN2.DLL! (32)",
    "WARNING: EXPECTED ZERO NOT FOUND.",
    "WARNING: EXPECTED POLE NOT FOUND.",
    "ERROR: FILE NOT FOUND: \"MEASDATA.TXT\"",
    "WARNING: REDUCTION OF TRANSFER-FUNCTION NOT POSSIBLE."};

// Toward zero, held to the int range (a measurement could be anything).
int Truncated(float value) {
  // NaN would pass through clamp, and casting it to int is undefined.
  if (std::isnan(value)) return 0;
  // Clamped as double because INT_MAX has no exact float: it would round up to 2147483648 and
  // overflow the cast. 2.9 gives 2, -2.7 gives -2.
  return static_cast<int>(std::clamp<double>(std::trunc(value), INT_MIN, INT_MAX));
}

std::string Fixed(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  return text;
}

// The file of that name in the current directory, in whatever case it has.
std::string InCurrent(const std::string& name) {
  return platform::PathForWriting(platform::CurrentDirectory(), name);
}

bool ProjectFileNotWritten(const std::string& path, std::error_code error) {
  platform::ShowFileFailure("Could NOT write project files!", path, error);
  return false;
}

}  // namespace

CMachineOptimizeCurrentFilter::CMachineOptimizeCurrentFilter(CControllerBus* bus, std::uint8_t address,
                                                             int bandwidthIndex, std::uint8_t pwm5kHz,
                                                             CParameters* parameters, CMachine* parent,
                                                             ICurrentFilterWindows& windows)
    : CMachineOptimizeCurrentFilter(bus, address, bandwidthIndex, pwm5kHz, parameters, parent, nullptr, windows) {}

CMachineOptimizeCurrentFilter::CMachineOptimizeCurrentFilter(CControllerBus* bus, std::uint8_t address,
                                                             int bandwidthIndex, std::uint8_t pwm5kHz,
                                                             CParameters* parameters, ICurrentFilterPage* page,
                                                             ICurrentFilterWindows& windows)
    : CMachineOptimizeCurrentFilter(bus, address, bandwidthIndex, pwm5kHz, parameters, nullptr, page, windows) {}

// Both public constructors end here, one with a parent and no page, the other with a page and no
// parent. A pwm5kHz of 1 selects the divider 4, which also chooses the "_4" recipe; other values
// give 1.
CMachineOptimizeCurrentFilter::CMachineOptimizeCurrentFilter(CControllerBus* bus, std::uint8_t address,
                                                             int bandwidthIndex, std::uint8_t pwm5kHz,
                                                             CParameters* parameters, CMachine* parent,
                                                             ICurrentFilterPage* page, ICurrentFilterWindows& windows)
    : CMachine(bus, address),
      m_nBandwidthIndex(bandwidthIndex),
      m_nIntDiv(pwm5kHz == 1 ? 4 : 1),
      m_pParameters(parameters),
      m_pPage(page),
      m_pParent(parent),
      m_windows(windows) {
  ReportTo(parent);
}

CMachineOptimizeCurrentFilter::~CMachineOptimizeCurrentFilter() {
  // Nothing reaches it any more while it tells its parent.
  Lifetime().End();
  // The progress window goes before anyone is told, so it is not left open behind what they show.
  m_pDialog.reset();
  if (m_pPage) m_pPage->OnOptimizeCurrentFilterDone();
  // Still set only when the run did not succeed, as Succeed clears it. It is cleared before the
  // call so that the parent is told once.
  if (CMachine* parent = m_pParent.get()) {
    m_pParent.reset();
    parent->Abort();
  }
}

std::string CMachineOptimizeCurrentFilter::WorkFolder() { return platform::ProgramFolder() + "/Kaldren2"; }

std::string CMachineOptimizeCurrentFilter::RecipeName(int bandwidthIndex, int intDiv) {
  // Checked before the cast to an unsigned index. Index 2 with divider 4 gives "RCPI1000_4.RCP",
  // index 0 with divider 1 "RCPI400.RCP".
  if (bandwidthIndex < 0 || bandwidthIndex >= static_cast<int>(kBandwidths.size())) return {};
  return std::string("RCPI") + kBandwidths[static_cast<std::size_t>(bandwidthIndex)] + (intDiv == 4 ? "_4" : "") +
         ".RCP";
}

std::string CMachineOptimizeCurrentFilter::ITuneResultText(std::uint16_t flags) {
  std::string text = "ITune results:\r\n";
  bool first = true;
  for (std::size_t bit = 0; bit < kFlagTexts.size(); ++bit) {
    // Bits past the table have no text and are passed over. Flags 5 give the texts of bits 0 and
    // 2.
    if (!(flags & (1u << bit))) continue;
    if (!first) text += "\r\n";
    text += kFlagTexts[bit];
    first = false;
  }
  return text;
}

void CMachineOptimizeCurrentFilter::Start() {
  m_nState = 0;
  OnAnswer("", "");
}

void CMachineOptimizeCurrentFilter::OnAnswer(const std::string& answer, const std::string& value) {
  const int state = m_nState;
  // The word states are handled by parity, ahead of the switch: even ones send, odd ones step the
  // bar and go on.
  if (state >= kFirstWordState && state < kKphaseState) {
    if (state % 2 == 0) {
      SendWord(state);
    } else {
      Bar(state + 1);
    }
    return;
  }
  switch (state) {
    case 0:
      m_nState = 1;
      Sent(Bus()->QueryMode(GetAddress(), this));
      return;
    case 1: CheckMode(answer, value); return;
    case 2:
      m_nState = 3;
      Sent(Bus()->SetMode(GetAddress(), 0, this));
      return;
    case 3: Go(4); return;
    case 4:
      m_pDialog = m_windows.CreateProgressWindow();
      // The 14 filter words, KPHASE and CGAIN step the bar 16 times.
      m_pDialog->SetStepRange(16);
      m_pDialog->StartTimeBar();
      m_pDialog->Show();
      Send("TUNE4", 5);
      return;
    case 5:
      m_pDialog->StopTimeBar();
      Go(6);
      return;
    case 6:
      // Must be on before DATA goes out, since the values arrive as single lines in OnPartAnswer.
      // The record of indexes is cleared with it, so that only this answer can complete it.
      SetWantsPartAnswers(true);
      m_nLastIndex = 0;
      m_came.Clear();
      Send("DATA", 7);
      return;
    case 7: RunTune(); return;
    case 36:
    case 38: {
      const char* name = state == kKphaseState ? "KPHASE" : "CGAIN";
      m_pParameter = m_pParameters ? m_pParameters->Find(name) : nullptr;
      if (!m_pParameter) {
        platform::ShowMessage(std::string("Unable to send ") + name);
        End();
        return;
      }
      // Through text: the command list may hold either as an integer.
      m_pParameter->SetFromText("1");
      m_nState = state + 1;
      Sent(m_pParameters->SendValue(m_pParameter, this));
      return;
    }
    case 37: Bar(38); return;
    // The mode is written back only when it was changed; with an old mode of 0 the run goes
    // straight to its end.
    case 39: Bar(m_nOldMode != 0 ? 40 : kLastState); return;
    case 40:
      m_nState = 41;
      Sent(Bus()->SetMode(GetAddress(), m_nOldMode, this));
      return;
    case 41: Bar(kLastState); return;
    case kLastState: Succeed(); return;
    default: return;
  }
}

void CMachineOptimizeCurrentFilter::CheckMode(const std::string& answer, const std::string& value) {
  // The mode is written back at the end: held to 32 bits it would be another.
  const std::optional<int> mode = answer_numbers::NumberAfterEquals(answer, value, INT_MIN, INT_MAX);
  if (!mode) {
    RefuseAnswer(answer, "MO");
    return;
  }
  m_nOldMode = *mode;
  // Already passive: no question is asked and states 2 and 3 are skipped.
  if (m_nOldMode == 0) {
    Go(4);
    return;
  }
  if (platform::Questions().Ask("Optimization of current filter requires controller to be in passive mode (mode 0)",
                                "Velantro32", platform::Buttons::OkCancel,
                                platform::Icon::Warning) != platform::Answer::Ok) {
    End();
    return;
  }
  Go(2);
}

void CMachineOptimizeCurrentFilter::SendWord(int state) {
  // Word number 0 to 13. State 20 gives k = 6, the last VPAR word, at index 29; state 22 gives k =
  // 7 and j = 0, the first PPAR word. Both parameters receive the same seven values.
  const int k = (state - kFirstWordState) / 2;
  const bool velocity = k < static_cast<int>(kIndexes.size());
  const int j = k % static_cast<int>(kIndexes.size());
  // Looked up once per parameter and kept in m_pParameter for the six words that follow.
  if (j == 0) {
    m_pParameter = m_pParameters ? m_pParameters->Find(velocity ? "VPAR" : "PPAR") : nullptr;
    if (!m_pParameter) {
      platform::ShowMessage(std::string("Unable to send ") + (velocity ? "VPAR" : "PPAR"));
      End();
      return;
    }
  }
  // Word 0 of the result is not sent, hence the offset of one.
  const std::int32_t word = m_anParams[static_cast<std::size_t>(j + 1)];
  // The first three words are gains in 1/4096.
  const double v = j < 3 ? word / 4096.0 : static_cast<double>(word);
  const int index = kIndexes[static_cast<std::size_t>(j)];
  m_pParameter->SetDoubleAt(index, v);
  m_nState = state + 1;
  Sent(m_pParameters->SendValueAt(m_pParameter, index, this));
}

// Skips the leading letters, takes the digits as an index counted from 1 and the text after '=' as
// the value: "X3=1.5" puts 1.5 into m_afData[2]. Returns false only for a value that was stored.
bool CMachineOptimizeCurrentFilter::OnPartAnswer(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && std::isalpha(static_cast<unsigned char>(line[i]))) ++i;
  const long long n = std::strtoll(line.c_str() + i, nullptr, 10);
  const std::size_t equals = line.find('=');
  const float v = equals == std::string::npos ? 0.0f : std::strtof(line.c_str() + equals + 1, nullptr);
  // An index past 32 bits or a value that is no number is an error reply:
  // nothing is tuned from that answer.
  if (n < INT_MIN || n > INT_MAX || !std::isfinite(v)) {
    OnError(0, line, "DATA");
    return true;
  }
  m_nLastIndex = static_cast<std::uint8_t>(n - 1);
  // An index outside 1 to 8 is neither stored nor noted, but m_nLastIndex has already been changed
  // by it.
  if (n < 1 || n > static_cast<long long>(m_afData.size())) return true;
  m_afData[m_nLastIndex] = v;
  m_came.Note(n);
  return false;
}

// Judges the finished DATA answer. Collected messages come first, since OnTimeout shows them; then
// all eight indexes must have come, because m_afData may otherwise hold zeros or older values.
void CMachineOptimizeCurrentFilter::RunTune() {
  if (!MessageCollector().empty()) {
    OnTimeout("DATA");
    return;
  }
  // Values that never came would be tuned as measured zeros.
  if (m_nLastIndex == 0 || !m_came.Complete()) {
    platform::ShowMessage(Bus()->GetModel(GetAddress()) +
                          " firmware must be version 3.00 or greater\r\nAborting \"Current Filter Optimization\"");
    End();
    return;
  }
  // The words sent next are answered in OnAnswer, so line by line delivery ends here.
  SetWantsPartAnswers(false);
  if (!TuneInWorkFolder()) {
    End();
    return;
  }
  Go(kFirstWordState);
}

// The order matters: measurement and recipe must lie in the folder before the library runs, and
// PARAMS.BIN is read only after it. Each failure shows its own message except the missing recipe
// name, which returns quietly.
bool CMachineOptimizeCurrentFilter::TuneInWorkFolder() {
  const std::string work = WorkFolder();
  if (!platform::FolderExists(work)) platform::CreateFolder(work);
  const platform::CurrentFolderGuard folder(work);
  // A file left as it was would tune with the last measurement.
  if (!WriteProjectFiles()) return false;
  const std::string recipe = RecipeName(m_nBandwidthIndex, m_nIntDiv);
  // No recipe for that bandwidth: ending beats waiting for ever.
  if (recipe.empty()) return false;
  const std::string source = platform::FindNoCase(platform::CurrentDirectory(), recipe);
  if (source.empty() || !platform::CopyFile(source, InCurrent("RECIPE.RCP"), true)) {
    platform::ShowMessage("Could NOT copy recipe!");
    return false;
  }
  library_warnings::Forget(platform::CurrentDirectory());
  // The low 16 bits are kept. Any bit stops the run, a warning as much as an error, so no words
  // are sent from a doubtful result.
  const auto flags = static_cast<std::uint16_t>(m_windows.RunITune(m_nIntDiv) & 0xFFFF);
  if (flags != 0) {
    platform::ShowMessage(library_warnings::WithReason(ITuneResultText(flags), platform::CurrentDirectory()));
    return false;
  }
  if (!ReadParams()) {
    platform::ShowMessage("Failed to open PARAMS.BIN");
    return false;
  }
  return true;
}

// Writes eight lines ended by CR LF: the first value and the last four with six decimals, the
// second to fourth as whole numbers. PROJNAME.TXT then names the work folder.
bool CMachineOptimizeCurrentFilter::WriteProjectFiles() {
  const std::string measurementPath = InCurrent("MEASDATA.TXT");
  platform::AtomicFileWriter measurement(measurementPath);
  measurement << Fixed(m_afData[0]) << "\r\n";
  for (std::size_t i = 1; i < 4; ++i) measurement << Truncated(m_afData[i]) << "\r\n";
  for (std::size_t i = 4; i < 8; ++i) measurement << Fixed(m_afData[i]) << "\r\n";
  if (!measurement.Commit()) return ProjectFileNotWritten(measurementPath, measurement.Error());
  const std::string pointer = InCurrent("PROJNAME.TXT");
  std::error_code error;
  if (platform::AtomicFileWriter::Write(pointer, WorkFolder(), error)) return true;
  return ProjectFileNotWritten(pointer, error);
}

bool CMachineOptimizeCurrentFilter::ReadParams() {
  const std::string path = platform::FindNoCase(platform::CurrentDirectory(), "PARAMS.BIN");
  if (path.empty()) return false;
  platform::RegularFileReader in;
  std::array<unsigned char, 36> bytes{};
  // Asks for no more than the 36 bytes that the nine words take; the copy below relies on that
  // limit.
  if (in.ReadHead(path, bytes.size()) != platform::RegularFileReader::Result::kRead) return false;
  const std::size_t got = in.Bytes().size();
  std::copy(in.Bytes().begin(), in.Bytes().end(), bytes.begin());
  m_anParams.fill(0);
  // Only complete words are taken: 10 bytes give two words and the rest stay 0. The bytes are
  // joined lowest first, so 00 10 00 00 is 4096, a gain of 1.0.
  for (std::size_t w = 0; w < m_anParams.size() && (w + 1) * 4 <= got; ++w) {
    std::uint32_t u = 0;
    for (std::size_t b = 0; b < 4; ++b) u |= static_cast<std::uint32_t>(bytes[w * 4 + b]) << (8 * b);
    m_anParams[w] = static_cast<std::int32_t>(u);
  }
  return true;
}

void CMachineOptimizeCurrentFilter::Bar(int next) {
  if (m_pDialog) m_pDialog->StepBar();
  Go(next);
}

void CMachineOptimizeCurrentFilter::Send(const std::string& text, int next) {
  // Set before sending, because a refusal deletes this object inside Sent.
  m_nState = next;
  Sent(Bus()->SendCommand(GetAddress(), text, this));
}

// Has to be the last step of its caller: when refused, OnTimeout ends in delete and no member is
// left to use.
void CMachineOptimizeCurrentFilter::Sent(bool queued) {
  // Refused: nothing would ever answer.
  if (!queued) OnTimeout("");
}

// Enters the next state without waiting for a reply. That state may end the object, so callers
// return at once.
void CMachineOptimizeCurrentFilter::Go(int next) {
  m_nState = next;
  OnAnswer("", "");
}

void CMachineOptimizeCurrentFilter::OnTimeout(const std::string&) {
  // What the controller reported says more than the general time-out text, so it is shown instead.
  if (!MessageCollector().empty()) {
    platform::ShowMessage(MessageCollector());
    MessageCollector().clear();
  } else {
    platform::ShowMessage(kTimeout);
  }
  End();
}

void CMachineOptimizeCurrentFilter::OnParametersDeleted(CParameters* parameters) {
  // News of another list is ignored; this run goes on.
  if (parameters != m_pParameters) return;
  // The sheet closes, and with it a page that started this.
  m_pParameters = nullptr;
  // Cleared so that the destructor does not call a page that is closing. A parent, if still there,
  // is told of the abort.
  m_pPage = nullptr;
  End();
}

void CMachineOptimizeCurrentFilter::Succeed() {
  // Closed first, as the parent may put a question to the user within OnAnswer.
  m_pDialog.reset();
  // The parent may drop the copy it lent as it hears of the success.
  m_pParameters = nullptr;
  CMachine* parent = m_pParent.get();
  // Cleared before the call, so that the destructor does not report an abort after a success. A
  // page needs no call here: the destructor tells it in either case.
  m_pParent.reset();
  if (parent) parent->OnAnswer("", "");
  End();
}

// Requires that the object was made with new, as the wizard does.
void CMachineOptimizeCurrentFilter::End() { delete this; }
