/*
 * Shares one serial port among several controllers: it holds a driver for each known address, lets
 * one command at a time onto the line and brings the received lines back to the driver that sent
 * it. ScheduleNext picks the next driver in turn and TrySend makes it current_; OnLine and
 * CheckTimeouts end its command and schedule again. While a scan runs, lines go to ScanStep
 * instead and lookups by address find nothing. The line state held by the port says whether a
 * command is outstanding or the line is still settling after a time-out. Owners called back may
 * re-enter the bus, so drivers are unlinked before they are destroyed and queues being walked are
 * registered for ForgetMachine.
 */
#include "link/CControllerBus.h"

#include <algorithm>
#include <cctype>

#include "link/CController.h"
#include "link/CLineState.h"
#include "link/CDummyController.h"
#include "link/CFrameServices.h"
#include "link/CKdv2xController.h"
#include "link/CTQx3xController.h"
#include "link/CRequester.h"
#include "link/CSerialPort.h"
#include "link/LineText.h"
#include "parameters/CParameters.h"
#include "platform/IClock.h"
#include "platform/IQuestions.h"

namespace {

constexpr std::uint8_t kLastPort = 8;

using linetext::Trim;
using linetext::Upper;

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

CControllerBus::CControllerBus(CRequester* idle, CFrameServices* frame, CMachineList* machines, int startPort)
    : idle_(idle), frame_(frame), startPort_(static_cast<std::uint8_t>(startPort)), machines_(machines) {
  if (frame_ && frame_->IsCtrlHeld()) {
    // Without the scan no driver is made here; the first command to an address puts a placeholder
    // there.
    port_ = std::make_unique<CSerialPort>(this, startPort_);
    platform::ShowMessage("Ctrl was held down during startup - Port scan skipped...");
    return;
  }
  scan_.SetEnded(1);
  if (!OpenFirstPort()) {
    // Ended rather than left running, so a later re-scan can still start.
    scan_.SetEnded(0);
    // Names the first port tried, because firstFailure_ keeps the first failure and not the last.
    platform::ShowMessage("No COM-ports available!!!\r\n\r\nCOM" + std::to_string(PortOrder(startPort_).front()) +
                          " is " + firstFailure_);
    return;
  }
  scan_.Begin(port_->GetPortNumber());
}

// The flag goes up first, so owners told of their dropped commands can neither queue new ones nor
// get anything scheduled. The controllers go before the port because those callbacks may still
// reach Line(), which lives in the port.
CControllerBus::~CControllerBus() {
  destroying_ = true;
  DeleteControllers();
  port_.reset();
}

// Ports from start to the last, then the ones below it: 6 gives 6, 7, 8, 1, 2, 3, 4, 5. A start
// outside 1 to 8 counts as 1.
std::vector<std::uint8_t> CControllerBus::PortOrder(std::uint8_t start) {
  if (start < 1 || start > kLastPort) start = 1;
  std::vector<std::uint8_t> order;
  for (std::uint8_t p = start; p <= kLastPort; ++p) order.push_back(p);
  for (std::uint8_t p = 1; p < start; ++p) order.push_back(p);
  return order;
}

bool CControllerBus::OpenFirstPort() {
  firstFailure_.clear();
  for (const std::uint8_t number : PortOrder(startPort_)) {
    // The old port is released before the next is made; assignment alone would build the new one
    // while the old still existed. After a failed round port_ still holds the last port tried, so
    // Line() has an object to refer to.
    port_.reset();
    port_ = std::make_unique<CSerialPort>(this, number);
    if (port_->IsOpen()) return true;
    if (firstFailure_.empty()) firstFailure_ = port_->OpenFailure();
  }
  return false;
}

void CControllerBus::PollPort() {
  if (port_) port_->Poll();
}

// Needs a port object, open or not.
CLineState& CControllerBus::Line() { return port_->Line(); }

const CLineState& CControllerBus::Line() const { return port_->Line(); }

bool CControllerBus::IsBinaryMode() const { return Line().IsSendingRaw(); }

// Settling counts as busy: no command is out, but a late answer may still arrive.
bool CControllerBus::IsBusy() const { return Line().IsCommandOutstanding() || Line().IsSettling(); }

void CControllerBus::SetIdle() { Line().End(); }

bool CControllerBus::CheckLine() { return port_ && port_->CheckLine(); }

bool CControllerBus::GetPortSettings(std::uint8_t& port, int& baud, std::uint8_t& parity, std::uint8_t& stopBits,
                                     std::uint8_t& dataBits) const {
  if (!port_ || !port_->IsOpen()) return false;
  port_->GetSettings(port, baud, parity, stopBits, dataBits);
  return true;
}

// The settings in use are read first as the way back. If the new ones cannot be opened the former
// are opened again, and the result is false all the same.
bool CControllerBus::ChangePortSettings(std::uint8_t port, int baud, std::uint8_t parity, std::uint8_t stopBits,
                                        std::uint8_t dataBits) {
  if (!port_) return false;
  std::uint8_t oldPort, oldParity, oldStop, oldData;
  int oldBaud;
  port_->GetSettings(oldPort, oldBaud, oldParity, oldStop, oldData);
  if (port_->Open(port, baud, parity, stopBits, dataBits)) return true;
  port_->Open(oldPort, oldBaud, oldParity, oldStop, oldData);
  return false;
}

void CControllerBus::ToggleLineFormat() {
  std::uint8_t port, parity, stopBits, dataBits;
  int baud;
  if (!port_) return;
  port_->GetSettings(port, baud, parity, stopBits, dataBits);
  // Parity 0 goes to parity 1 with 7 data bits, and parity 1 to parity 0 with 8. Any other parity
  // is reopened as it was; baud rate and stop bits are kept.
  if (parity == 0) {
    parity = 1;
    dataBits = 7;
  } else if (parity == 1) {
    parity = 0;
    dataBits = 8;
  }
  ChangePortSettings(port, baud, parity, stopBits, dataBits);
}

void CControllerBus::ClosePort() {
  if (port_) port_->Close();
}

std::uint64_t CControllerBus::LineSession() const { return port_ ? port_->Session() : 0; }

std::uint8_t CControllerBus::GetPortNumber() const { return port_ ? port_->GetPortNumber() : 0; }

void CControllerBus::Log(const std::string& text) {
  if (port_) port_->LogLine(text);
}

void CControllerBus::LogPortFree(const std::string& text) {
  if (port_) port_->LogPortFree(text);
}

// Without a frame the window counts as present, so the bus can schedule on its own; PumpOneMessage
// then reports that nothing was pumped.
bool CControllerBus::MainWindowExists() { return !frame_ || frame_->MainWindowExists(); }

bool CControllerBus::PumpOneMessage() { return frame_ && frame_->PumpOneMessage(); }

// The line as every reader reads it. An eighth bit set means it was read in the wrong format:
// the line follows the controller, unless it is the answer to a switch, sent before the controller made it.
std::string CControllerBus::ReadAnswerLine(const std::string& received) {
  std::string line = received;
  bool eighthBit = false;
  for (char& c : line) {
    // The text is repaired even when the format is not switched: a received B1 hex becomes 31 hex,
    // the digit 1.
    if (static_cast<unsigned char>(c) & 0x80) {
      c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
      eighthBit = true;
    }
  }
  const bool answersSwitch = !IsScanning() && current_ && current_->MayAnswerInFormerSettings();
  if (eighthBit && !answersSwitch) ToggleLineFormat();
  return line;
}

void CControllerBus::OnEarlierLine(const std::string& received) {
  // The scan reads each reply by what it says; a probe's late reply is still the scan's.
  if (IsScanning()) {
    OnLine(received);
    return;
  }
  // Goes to the idle operation and not to current_, so that a late line cannot pass for the answer
  // to the command now outstanding.
  const std::string line = ReadAnswerLine(received);
  if (idle_) idle_->OnAnswer(line, linetext::ValueOf(line));
}

void CControllerBus::OnLine(const std::string& received) {
  const std::string line = ReadAnswerLine(received);
  if (IsScanning()) {
    ScanStep(line);
    return;
  }
  if (current_) {
    // Requesters called inside OnLine may queue commands, but WakeScheduler holds them back
    // because the line still counts as outstanding. Answered has to come before ScheduleNext, or
    // SendRaw would refuse the next command.
    if (current_->OnLine(line) && MainWindowExists()) {
      Line().Answered();
      LogPortFree("Answer");
      ScheduleNext();
    }
    return;
  }
  if (idle_) idle_->OnAnswer(line, linetext::ValueOf(line));
}

void CControllerBus::OnBinaryData(std::vector<std::uint8_t> data) {
  if (current_) current_->OnBinaryData(std::move(data));
}

void CControllerBus::OnReceiveProgress(int bytesRemaining) {
  // An empty line counts as no reply line, yet in OnLineShared it can push the deadline on while a
  // long block is still coming in.
  OnLine("");
  if (current_) current_->OnReceiveProgress(bytesRemaining);
}

// Deals with one matter a call, in this order: a late command, a settling line, an expired delay.
// The late driver is found first and ended outside the loop, because ending it may change the list
// being walked.
void CControllerBus::CheckTimeouts(std::uint64_t now) {
  if (IsScanning()) CheckScanTimeout(now);
  CController* late = nullptr;
  for (auto& controller : controllers_) {
    if (controller->IsTimedOut(now)) {
      late = controller.get();
      break;
    }
  }
  if (late) {
    EndLateCommand(*late);
    return;
  }
  if (Line().IsSettling()) {
    // Expired delays stay armed while the line settles and are met at a later call.
    if (StillSettling(now)) return;
    if (!Line().IsCommandOutstanding()) ScheduleNext();
    return;
  }
  for (auto& controller : controllers_) {
    // DelayExpired has disarmed the delay, so this is the one chance to act on it. If a command is
    // outstanding nothing is lost, as its end schedules anyway. Other expired delays wait for the
    // next call.
    if (!controller->DelayExpired()) continue;
    if (!Line().IsCommandOutstanding()) ScheduleNext();
    return;
  }
}

void CControllerBus::EndLateCommand(CController& late) {
  // Lines re-arm the deadline: one that ends a collected answer finds the line quiet already.
  const bool answered = late.EndsAnsweredAtDeadline();
  LogPortFree("Timeout");
  // A block the command still waited for will not come whole, and its owner, told now, finds
  // commands going out whole; the command itself stays outstanding until the owner was told.
  Line().EndTransfer();
  late.OnTimeout();  // a placeholder may leave the list here
  // An answered command leaves nothing more to wait for, so the next may go out at once. After a
  // real time-out the line has to fall quiet first, or the late answer could be taken for the
  // reply to the next command.
  if (answered || !port_) {
    Line().End();
    ScheduleNext();
    return;
  }
  // Counted from now: a message shown for the time-out may have kept the late answer unread.
  Line().Settle(platform::Clock().TickMs(), port_->Baud());
}

// Not a mere question: once the line has been quiet long enough, or there is no port, it ends the
// settling itself.
bool CControllerBus::StillSettling(std::uint64_t now) {
  if (!Line().IsSettling()) return false;
  if (port_ && !Line().HasFallenQuiet(now)) return true;
  Line().EndSettling();
  return false;
}

bool CControllerBus::IsQuiet() const {
  if (!Line().IsIdle() || IsScanning() || rescanPending_) return false;
  for (const auto& controller : controllers_)
    if (controller->HasPendingWork()) return false;
  return true;
}

// While a command is outstanding nothing is done, since its end calls ScheduleNext.
void CControllerBus::WakeScheduler() {
  if (!Line().IsCommandOutstanding()) ScheduleNext();
}

// Stops at the first driver that wrote something. The flag delaying is added to and not reset, so
// the caller gets the finding of both its passes.
bool CControllerBus::TrySend(ControllerList::iterator from, ControllerList::iterator to, bool& delaying) {
  for (auto it = from; it != to; ++it) {
    CController* controller = it->get();
    if (controller->SendNext()) {
      current_ = controller;
      // A command is normally written through SendRaw, which knows the opening it went out on.
      if (!Line().IsCommandOutstanding()) Line().CommandWritten();
      return true;
    }
    delaying = delaying || controller->IsDelaying();
  }
  return false;
}

// Takes turns: with drivers A, B, C and B current, C is asked first, then A, B, C, so B comes
// again only when the others have nothing to send. If current_ is not in the list, just the full
// pass runs. The callers here first make sure that no command is outstanding.
void CControllerBus::ScheduleNext() {
  if (!MainWindowExists() || destroying_) return;
  if (frame_) frame_->WakePump();
  // Also asked here: lines that keep coming may hold the poll past the bound.
  if (StillSettling(platform::Clock().TickMs())) return;
  bool delaying = false;
  auto at = controllers_.begin();
  while (at != controllers_.end() && at->get() != current_) ++at;
  if (at != controllers_.end() && TrySend(std::next(at), controllers_.end(), delaying)) return;
  if (TrySend(controllers_.begin(), controllers_.end(), delaying)) return;
  // A wanted re-scan waits until no driver has anything to send and none is in its delay, because
  // starting it destroys them all.
  if (rescanPending_ && !delaying) StartRescan();
}

void CControllerBus::StartRescan() {
  // Cleared before anything else, so a ScheduleNext reached from the calls below does not start a
  // second re-scan.
  rescanPending_ = false;
  scan_.SetAfterReset(rescanAfterReset_, rescanAddressZero_);
  scan_.SetEnded(1);
  DeleteControllers();
  const std::uint8_t current = GetPortNumber();
  // The present port is tried first; without a port the number is 0 and the order begins at 1.
  for (const std::uint8_t number : PortOrder(current)) {
    if (ReopenPort(number, 0, 8)) {
      scan_.Begin(number);
      return;
    }
  }
  scan_.SetEnded(10);
  // No port opened, so no reply will come to drive the scan on; an empty line does it instead.
  ScanStep("");
}

bool CControllerBus::ReopenPort(std::uint8_t port, std::uint8_t parity, std::uint8_t dataBits) {
  return port_ && port_->Open(port, 0, parity, 1, dataBits);
}

void CControllerBus::SendRaw(const std::string& text, const std::string& endSign, int binaryCount) {
  // A scan is exempt, so it can send its next probe after one that got no reply. Otherwise the
  // text is dropped, not queued.
  if (Line().IsCommandOutstanding() && !IsScanning()) {
    platform::ShowMessage("Controller already in use...");
    return;
  }
  // Marked here, so TrySend finds the command already outstanding and does not mark it again.
  Line().CommandWritten();
  port_->Send(text, endSign, binaryCount);
}

void CControllerBus::SendByte(char value, const std::string& endSign) {
  if (!Line().IsSendingRaw()) {
    platform::ShowMessage("Controller is NOT in binary mode...");
    return;
  }
  port_->Send(std::string(1, value), endSign, 0);
  Line().RawByteSent(platform::Clock().TickMs());
}

// False means nothing was queued, and the requester is not called. An address written in the text
// wins over the argument: "5PR" sent for address 3 goes to the driver at 5.
bool CControllerBus::SendCommand(std::uint8_t address, const std::string& text, CRequester* requester) {
  if (IsScanning() || destroying_) return false;
  std::string command = text, index, value;
  ParseCommandText(address, command, index, value);
  CController* controller = FindOrPlace(address);
  return controller && controller->QueueCommand(command, requester, index, value);
}

bool CControllerBus::QueueByte(std::uint8_t address, char value, CRequester* requester) {
  if (IsScanning() || destroying_) return false;
  CController* controller = FindOrPlace(address);
  // The byte skips ParseCommandText, which would trim a blank or read a digit as an address.
  return controller && controller->QueueCommand(std::string(1, value), requester, "", "");
}

// The driver at the address, or a placeholder put there for it.
CController* CControllerBus::FindOrPlace(std::uint8_t address) {
  // Callers must rule out a running scan first: FindController then finds nothing, and a second
  // driver would be put at an address in use.
  if (CController* controller = FindController(address)) return controller;
  std::unique_ptr<CController> placeholder = CreatePlaceholder(address);
  CController* placed = placeholder.get();
  AddController(std::move(placeholder));
  // The placeholder has to be in the list by now, as the scheduler asks only drivers it finds
  // there.
  WakeScheduler();
  return placed;
}

void CControllerBus::AddController(std::unique_ptr<CController> controller) {
  // The newest goes in front, so where a placeholder and a driver share an address, FindController
  // returns the one added last.
  controllers_.push_front(std::move(controller));
}

// Splits a typed line: "3pr5=10" gives address 3, text "PR", index "5" and value "10". Blank text
// returns early, with address, index and value as the caller passed them.
void CControllerBus::ParseCommandText(std::uint8_t& address, std::string& text, std::string& index,
                                      std::string& value) {
  text = Trim(text);
  if (text.empty()) return;
  linetext::LettersToControlCodes(text);
  index.clear();
  value.clear();

  // The leading digits are taken modulo 256 at each step, so "300" gives address 44. Without
  // digits the caller's address stands.
  std::size_t digits = 0;
  unsigned number = 0;
  while (digits < text.size() && IsDigit(text[digits])) number = (number * 10 + (text[digits++] - '0')) % 256;
  if (digits > 0) address = static_cast<std::uint8_t>(number);
  const std::string rest = text.substr(digits);

  // A line starting with IF in either case is kept whole after its address, with empty index and
  // value, since its own digits and equals signs must not be split off.
  if (rest.size() >= 2 && std::toupper(static_cast<unsigned char>(rest[0])) == 'I' &&
      std::toupper(static_cast<unsigned char>(rest[1])) == 'F') {
    text = rest;
    return;
  }
  std::size_t at = 0;
  while (at < rest.size() && !IsDigit(rest[at]) && rest[at] != '=') ++at;
  std::string command = rest.substr(0, at);
  // The index runs from the first digit to the equals sign, whatever lies between: "X5+2=7" gives
  // "5+2". In "A=B3" the equals sign comes first, so the index is empty and the value "B3".
  if (at < rest.size() && IsDigit(rest[at])) {
    const std::size_t eq = rest.find('=', at);
    index = rest.substr(at, eq == std::string::npos ? std::string::npos : eq - at);
    at = eq == std::string::npos ? rest.size() : eq;
  }
  // The value keeps its case and any further equals signs; just the command is trimmed and put in
  // upper case.
  if (at < rest.size() && rest[at] == '=') value = rest.substr(at + 1);
  text = Upper(Trim(command));
}

CController* CControllerBus::FindController(std::uint8_t address) const {
  // During a scan this makes the per-address operations below return their defaults.
  if (IsScanning()) return nullptr;
  for (const auto& controller : controllers_)
    if (controller->GetAddress() == address) return controller.get();
  return nullptr;
}

// Placeholders do not count. A negative address asks whether there is any identified controller at
// all.
bool CControllerBus::HasController(int address) const {
  for (const auto& controller : controllers_) {
    if (controller->GetFamily() == "Unknown") continue;
    if (address < 0 || controller->GetAddress() == address) return true;
  }
  return false;
}

std::vector<ControllerInfo> CControllerBus::GetControllerList() const {
  std::vector<ControllerInfo> list;
  for (const auto& controller : controllers_) {
    if (controller->GetModel() == "Unknown") continue;
    list.push_back({controller->GetModel(), controller->GetAddress(), controller->GetChecksumMode()});
  }
  return list;
}

void CControllerBus::DeleteControllers() {
  current_ = nullptr;
  // Unlinked first: owners told of their dropped commands may call back.
  ControllerList doomed;
  doomed.swap(controllers_);
  // Off the main list but not yet destroyed, the drivers still hold requester pointers; detached_
  // lets ForgetMachine reach them until each destructor reports through ControllerGone.
  for (const auto& controller : doomed) detached_.push_back(controller.get());
  while (!doomed.empty()) {
    // Moved out and popped before it is destroyed, so the list is whole while the destructor calls
    // owners back.
    std::unique_ptr<CController> next = std::move(doomed.front());
    doomed.pop_front();
    next.reset();
  }
}

// Clears the machine from the places the bus knows of: listed drivers, detached drivers, queues
// being walked and the scan.
void CControllerBus::ForgetMachine(CRequester* machine) {
  if (!machine) return;
  for (auto& controller : controllers_) controller->ForgetMachine(machine);
  for (CController* controller : detached_) controller->ForgetMachine(machine);
  for (CommandQueue* queue : walking_)
    queue->remove_if([machine](const ControllerCommand& c) { return c.owner == machine; });
  scan_.ForgetMachine(machine);
}

void CControllerBus::ReleaseLocks(CRequester* machine) {
  // Null is turned away here, as it would undo the locks RequestRescan takes with nullptr.
  if (!machine) return;
  for (auto& controller : controllers_) controller->Unlock(machine);
}

void CControllerBus::ControllerGone(CController* controller) { std::erase(detached_, controller); }

void CControllerBus::WalkQueue(CommandQueue& queue, const std::function<void(const ControllerCommand&)>& visit) {
  walking_.push_back(&queue);
  while (!queue.empty()) {
    // Copied and popped before the visit, because the visited owner may call ForgetMachine, which
    // removes its further entries from this same queue through walking_.
    const ControllerCommand next = queue.front();
    queue.pop_front();
    visit(next);
  }
  std::erase(walking_, &queue);
}

bool CControllerBus::ChangeAddress(std::uint8_t from, std::uint8_t to) {
  if (from == to || !HasController(from)) return false;
  // A placeholder at the destination is no obstacle, because HasController passes it over.
  if (HasController(to)) {
    platform::ShowMessage("Destination address is in use!");
    return false;
  }
  CController* controller = FindController(from);
  if (!controller) return false;
  controller->SetAddress(to);
  return true;
}

void CControllerBus::UpdateStatus() {
  if (frame_) frame_->OnControllersChanged();
}

// Builds a driver just to copy its list and lets it go again; it is never put on the line. An
// unknown family gives null.
std::unique_ptr<CParameters> CControllerBus::CreateCommandList(const std::string& family, std::uint8_t address) {
  std::unique_ptr<CController> driver;
  if (family == "KDV2xx") driver = std::make_unique<CKdv2xController>(address, false, this, nullptr, "");
  if (family == "TQN3x" || family == "TQW35x")
    driver = std::make_unique<CTQx3xController>(address, false, this, nullptr, family);
  return driver ? driver->CopyCommandList() : nullptr;
}

// Bars new commands and saves the queued ones with their address, then leaves the start to
// ScheduleNext, so an outstanding command can still end first. A driver that is already locked
// keeps its present owner.
void CControllerBus::RequestRescan(bool afterReset, bool addressZero) {
  if (IsScanning()) return;
  rescanPending_ = true;
  rescanAfterReset_ = afterReset;
  rescanAddressZero_ = addressZero;
  for (auto& controller : controllers_) {
    controller->Lock(nullptr);
    // A placeholder's queue holds only its probes, which must not come back as commands.
    if (controller->GetModel() == "Unknown") continue;
    scan_.SaveQueue(controller->TakeQueue(), controller->GetAddress());
  }
  if (!Line().IsCommandOutstanding()) ScheduleNext();
}

void CControllerBus::ShowStatusText(const std::string& text) {
  if (frame_) frame_->SetStatusText(text);
}

void CControllerBus::MakeFirstControllerCurrent() {
  current_ = controllers_.empty() ? nullptr : controllers_.front().get();
}

// The reverse of ParseCommandText without the address: "PR", "5" and "10" give "PR5=10".
static std::string CommandLineOf(const ControllerCommand& c) {
  return c.command + c.index + (c.value.empty() ? std::string() : "=" + c.value);
}

void CControllerBus::ReplayQueue(std::uint8_t address, CommandQueue queue) {
  if (CController* controller = FindController(address)) {
    controller->AppendQueue(std::move(queue));
    return;
  }
  // With no driver at the address, the first SendCommand places a placeholder there and the later
  // commands join its queue. Each is put back into one line because SendCommand splits it again.
  WalkQueue(queue, [&](const ControllerCommand& c) { SendCommand(address, CommandLineOf(c), c.owner); });
}

// The model must match a name in the tables exactly; null tells CreateDriver that it is not
// supported.
std::unique_ptr<CController> CControllerBus::NewDriver(const std::string& model, std::uint8_t address, bool checksum) {
  static const char* const kKdv[] = {"KDV20", "KDV20P", "KDV21", "KDV21P", "KDV22", "KDV22P"};
  static const char* const kTq[] = {"TQW35A", "TQW35B", "TQW35Q", "TQN30", "TQN31"};
  for (const char* m : kKdv)
    if (model == m) return std::make_unique<CKdv2xController>(address, checksum, this, idle_, model);
  for (const char* m : kTq)
    if (model == m) return std::make_unique<CTQx3xController>(address, checksum, this, idle_, model);
  return nullptr;
}

std::unique_ptr<CController> CControllerBus::CreatePlaceholder(std::uint8_t address) {
  return std::make_unique<CDummyController>(address, this, idle_);
}

// Turns an identification reply into a driver and hands it the waiting queue. If the reply cannot
// be parsed or the model is not supported, the queue's owners are told of a time-out; if the
// address is already identified, that driver takes the queue.
void CControllerBus::CreateDriver(std::uint8_t address, bool checksumMode, const std::string& reply,
                                  CommandQueue queue) {
  Identification id;
  id.checksum = checksumMode;
  if (!CPortScan::ParseIdentification(reply, id)) {
    DropQueue(std::move(queue));
    return;
  }
  if (CController* existing = FindIdentified(address)) {
    existing->AppendQueue(std::move(queue));
    return;
  }
  if (auto driver = NewDriver(id.model, address, checksumMode)) {
    CController* made = driver.get();
    // Added before the queue is handed over, because AppendQueue wakes the scheduler, which must
    // find the new driver in the list.
    AddController(std::move(driver));
    made->AppendQueue(std::move(queue));
    UpdateStatus();
    return;
  }
  DropQueue(std::move(queue));
  if (id.model.empty()) return;
  platform::ShowMessage("This version of Velantro 32 does NOT support " + id.model + ".");
  UpdateStatus();
}

// Ownership passes to the caller, or null if the driver was not listed. Until it is destroyed it
// stays in detached_, so ForgetMachine still reaches it.
std::unique_ptr<CController> CControllerBus::RemoveController(CController* controller) {
  std::unique_ptr<CController> removed;
  for (auto it = controllers_.begin(); it != controllers_.end(); ++it) {
    if (it->get() != controller) continue;
    removed = std::move(*it);
    controllers_.erase(it);
    detached_.push_back(removed.get());
    break;
  }
  if (current_ == controller) current_ = nullptr;
  UpdateStatus();
  return removed;
}

// Unlike FindController this passes over placeholders, so it finds the real driver where both
// share an address.
CController* CControllerBus::FindIdentified(std::uint8_t address) const {
  if (IsScanning()) return nullptr;
  for (const auto& controller : controllers_)
    if (controller->GetAddress() == address && !linetext::EqualsNoCase(controller->GetModel(), "Unknown"))
      return controller.get();
  return nullptr;
}

// On false the queue is untouched and still the caller's; on true it is empty.
bool CControllerBus::AppendQueue(std::uint8_t address, CommandQueue& queue) {
  CController* controller = FindIdentified(address);
  if (!controller) return false;
  controller->AppendQueue(std::move(queue));
  queue.clear();
  return true;
}

void CControllerBus::DropQueue(CommandQueue queue) {
  WalkQueue(queue, [](const ControllerCommand& c) {
    if (c.owner) c.owner->OnTimeout(c.command);
  });
}

void CControllerBus::CheckDetections() {
  // Collected first, because the calls below may change the list. The cast rests on the model
  // "Unknown" belonging to CDummyController alone; another class with that model would break it.
  std::vector<CDummyController*> placeholders;
  for (const auto& controller : controllers_)
    if (linetext::EqualsNoCase(controller->GetModel(), "Unknown"))
      placeholders.push_back(static_cast<CDummyController*>(controller.get()));
  for (CDummyController* placeholder : placeholders) {
    // A placeholder whose address has been identified meanwhile is to hand over to that driver;
    // the others begin their detection again.
    if (FindIdentified(placeholder->GetAddress())) {
      placeholder->PrepareHandOver();
    } else {
      placeholder->RestartDetection();
    }
  }
}

// Per-address operations.
namespace {

// The default none is returned when no driver is at the address or a scan is running, so callers
// cannot tell the two apart.
template <typename Result, typename Call>
Result AtAddress(const CControllerBus& bus, std::uint8_t address, Result none, Call call) {
  CController* controller = bus.FindController(address);
  return controller ? call(*controller) : none;
}

}  // namespace

// False means that no driver was found or that the driver itself refused; the same holds for the
// other requests here that pass the driver's result on.
bool CControllerBus::Halt(std::uint8_t a, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.Halt(m); });
}
std::string CControllerBus::GetHaltName(std::uint8_t a) {
  return AtAddress(*this, a, std::string(), [&](CController& c) { return c.GetHaltName(); });
}
bool CControllerBus::Go(std::uint8_t a, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.Go(m); });
}
bool CControllerBus::Reset(std::uint8_t a, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.Reset(m); });
}
std::string CControllerBus::EndProgramSign(std::uint8_t a) {
  return AtAddress(*this, a, std::string(), [&](CController& c) { return c.EndProgramSign(); });
}
bool CControllerBus::GetProgram(std::uint8_t a, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.GetProgram(m); });
}
bool CControllerBus::QueryLine(std::uint8_t a, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.QueryLine(m); });
}
bool CControllerBus::Lock(std::uint8_t a, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.Lock(m); });
}
bool CControllerBus::Unlock(std::uint8_t a, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.Unlock(m); });
}
bool CControllerBus::SetChecksumMode(std::uint8_t a, bool on, CRequester* m) {
  // True says that a driver was found; its own result is not passed on.
  return AtAddress(*this, a, false, [&](CController& c) {
    c.SetChecksumMode(on, m);
    return true;
  });
}
bool CControllerBus::QueryMode(std::uint8_t a, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.QueryMode(m); });
}
bool CControllerBus::SetMode(std::uint8_t a, int mode, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.SetMode(mode, m); });
}
bool CControllerBus::EnterProgramMode(std::uint8_t a, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.EnterProgramMode(m); });
}
std::array<std::uint8_t, 3> CControllerBus::GetTransferOptions(std::uint8_t a) {
  // The type is spelled out because Result is deduced from this default; without a driver all
  // three options are 0.
  return AtAddress(*this, a, std::array<std::uint8_t, 3>{0, 0, 0},
                   [&](CController& c) { return c.GetTransferOptions(); });
}
bool CControllerBus::QueryAutoStart(std::uint8_t a, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.QueryAutoStart(m); });
}
bool CControllerBus::SetAutoStart(std::uint8_t a, int on, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.SetAutoStart(on, m); });
}
bool CControllerBus::SaveSetup(std::uint8_t a, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.SaveSetup(m); });
}
bool CControllerBus::SaveProgram(std::uint8_t a, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.SaveProgram(m); });
}
bool CControllerBus::SaveRegisters(std::uint8_t a, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.SaveRegisters(m); });
}
bool CControllerBus::ExitProgramMode(std::uint8_t a, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.ExitProgramMode(m); });
}
bool CControllerBus::QueryProgramStatus(std::uint8_t a, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.QueryProgramStatus(m); });
}
std::unique_ptr<CParameters> CControllerBus::CopyCommandList(std::uint8_t a) {
  // Written out because AtAddress would have to copy its default, and a unique_ptr cannot be
  // copied.
  CController* controller = FindController(a);
  return controller ? controller->CopyCommandList() : nullptr;
}
bool CControllerBus::SupportsChecksum(std::uint8_t a) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.SupportsChecksum(); });
}
bool CControllerBus::SupportsHalt(std::uint8_t a) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.SupportsHalt(); });
}
bool CControllerBus::SupportsParameterSetup(std::uint8_t a) {
  // Here and for tuning the default is true, so an address without a driver counts as supporting
  // it, unlike checksum and halt above.
  return AtAddress(*this, a, true, [&](CController& c) { return c.SupportsParameterSetup(); });
}
bool CControllerBus::SupportsTuning(std::uint8_t a) {
  return AtAddress(*this, a, true, [&](CController& c) { return c.SupportsTuning(); });
}
std::uint8_t CControllerBus::GetPositionMode(std::uint8_t a) {
  return AtAddress(*this, a, std::uint8_t{0}, [&](CController& c) { return c.GetPositionMode(); });
}
bool CControllerBus::SetPos(std::uint8_t a, int position, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.SetPos(position, m); });
}
bool CControllerBus::GetPR(std::uint8_t a, CRequester* m) {
  return AtAddress(*this, a, false, [&](CController& c) { return c.GetPR(m); });
}
std::string CControllerBus::GetModel(std::uint8_t a) {
  // Empty without a driver, but "Unknown" while a placeholder holds the address.
  return AtAddress(*this, a, std::string(), [&](CController& c) { return c.GetModel(); });
}
std::string CControllerBus::GetFamily(std::uint8_t a) {
  return AtAddress(*this, a, std::string(), [&](CController& c) { return c.GetFamily(); });
}
bool CControllerBus::GetChecksumMode(std::uint8_t a) {
  // A placeholder gives false too, as the driver reports no checksum mode while its model is
  // "Unknown".
  return AtAddress(*this, a, false, [&](CController& c) { return c.GetChecksumMode(); });
}
