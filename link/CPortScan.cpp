/*
 * Finds controllers on the serial ports with a state machine that sends a short probe, then acts
 * on the next line or on silence. Begin starts it, and CheckTimeout turns an expired deadline into
 * a Step with an empty reply, so empty means silence throughout. ParseIdentification splits a
 * reply holding ADDR= into model, address and checksum use, from which CreateDriver has the bus
 * build a driver. A port without a controller leads through NextPort to another; End idles the bus
 * and replays the commands kept by SaveQueue.
 */
#include "link/CPortScan.h"

#include <cstdlib>

#include "link/CController.h"
#include "link/CControllerBus.h"
#include "link/CRequester.h"
#include "link/CSerialPort.h"
#include "link/LineText.h"
#include "platform/IClock.h"
#include "platform/IQuestions.h"

namespace {

constexpr std::uint32_t kStepMs = 200;
constexpr std::uint32_t kAfterResetMs = 20000;
constexpr std::uint8_t kLastPort = 8;

bool BeginsNoCase(const std::string& text, const std::string& start) {
  return text.size() >= start.size() && linetext::EqualsNoCase(text.substr(0, start.size()), start);
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Reads leading digits only and keeps the low byte: "13A" gives 13, "300" gives 44, and an empty
// text gives 0.
std::uint8_t ByteValue(const std::string& text) { return static_cast<std::uint8_t>(std::atoi(text.c_str()) & 0xFF); }

std::string AfterAddr(const std::string& line) {
  const std::size_t at = line.find("ADDR=");
  return at == std::string::npos ? std::string() : line.substr(at + 5);
}

}  // namespace

// Reads the line both with and without its last two characters as a checksum. If "ADDR=137" ends
// in a matching sum 37, address is 1 and rawAddress 137; both are decimal, so the result is false
// and state 7 asks the controller which holds.
bool CPortScan::ParseIdentification(const std::string& received, Identification& id) {
  id.doubtful = false;
  std::string line;
  for (const char c : linetext::Upper(received))
    if (c != '\r') line += c;
  const std::string cs = linetext::ChecksumDigits(line.size() >= 2 ? line.substr(0, line.size() - 2) : "");

  std::string addressText = AfterAddr(line);
  addressText = addressText.substr(0, addressText.find(':'));
  // Taken before any checksum digits come off, so that state 8 can fall back to it.
  id.rawAddress = ByteValue(addressText);

  const bool endsWithSum = line.size() >= 2 && line.compare(line.size() - 2, 2, cs) == 0;
  if (id.checksum) {
    if (endsWithSum) {
      line.resize(line.size() - 2);
      addressText = AfterAddr(line);
    } else {
      id.checksum = false;
    }
  } else if (endsWithSum && !(line.size() >= 3 && line[line.size() - 3] == '=')) {
    // Reached when no checksum was expected but the last two characters match one. With '=' right
    // before them, as in "ADDR=21", they are the whole address and stay.
    line.resize(line.size() - 2);
    addressText = AfterAddr(line);
    id.checksum = true;
  }

  const std::size_t addr = line.find("ADDR=");
  // Stops one character short of ADDR= to leave out the separator.
  const std::string before = addr == std::string::npos || addr == 0 ? std::string() : line.substr(0, addr - 1);
  id.model = linetext::Trim(before);
  id.address = ByteValue(addressText);

  if (const std::size_t chs = addressText.find(":CHS="); chs != std::string::npos) addressText.resize(chs);
  // Compares with the address written back as decimal, so leading zeros, trailing text or a value
  // above 255 make it doubtful: "300" became 44.
  if (!linetext::EqualsNoCase(addressText, std::to_string(id.address))) id.doubtful = true;

  // A letter in the sum settles the matter, since an address has decimal digits only.
  const bool hexLetter = cs.find_first_of("ABCDEF") != std::string::npos;
  return !(id.address != id.rawAddress && (id.address == 1 || id.address == 2) && !hexLetter);
}

// The start port must lie in 1 to 8, because NextPort ends its round on meeting that number again.
void CPortScan::Begin(std::uint8_t startPort) {
  startPort_ = startPort;
  currentPort_ = startPort;
  state_ = 1;
  Step("");
}

// Picks which probe gets the additional 20 s after a reset: the bare CR of state 2 for address
// zero, otherwise the "!" of state 5.
void CPortScan::SetAfterReset(bool afterReset, bool addressZero) {
  afterReset_ = afterReset;
  addressZero_ = addressZero;
}

// Goes to the front, and End takes from the front, so the queue saved last is replayed first.
void CPortScan::SaveQueue(CommandQueue queue, std::uint8_t address) {
  saved_.push_front(SavedQueue{std::move(queue), address});
}

void CPortScan::ForgetMachine(const CRequester* machine) {
  for (SavedQueue& node : saved_)
    node.queue.remove_if([machine](const ControllerCommand& c) { return c.owner == machine; });
}

// Each send replaces the deadline, so the time-out counts from the latest probe.
void CPortScan::Send(const std::string& text, std::uint32_t extraMs) {
  bus_.SendRaw(text, "\r", 0);
  deadline_ = platform::Clock().TickMs() + kStepMs + extraMs;
}

void CPortScan::CheckTimeout(std::uint64_t now) {
  if (!deadline_ || now <= *deadline_) return;
  bus_.LogPortFree("ScanTimeout");
  // Cleared before the step, which may arm a new deadline by sending.
  deadline_.reset();
  Step("");
}

// Hands E and W replies to the idle operation, except codes 1, 4 and 9, which state 3 reads as
// answers to its probe.
bool CPortScan::PassErrorToIdle(const std::string& reply) {
  if (reply.empty() || (std::toupper(static_cast<unsigned char>(reply[0])) != 'E' &&
                        std::toupper(static_cast<unsigned char>(reply[0])) != 'W'))
    return false;
  for (const char* known : {"E1:", "E4:", "E9:"})
    if (BeginsNoCase(reply, known)) return false;
  // A bare code is how a controller answers a probe (the checksum hint); it tells the scan, not the user.
  const std::string code = reply.back() == '\r' ? reply.substr(0, reply.size() - 1) : reply;
  for (const char* bare : {"E1", "E4", "E9"})
    if (linetext::EqualsNoCase(code, bare)) return false;
  if (CRequester* idle = bus_.IdleOperation()) idle->OnAnswer(reply, "");
  return true;
}

// Runs states until one has to wait: "continue" enters the new state at once, with the reply kept
// or cleared, while "return" leaves the rest to the next line or time-out.
void CPortScan::Step(const std::string& received) {
  std::string reply = received;
  // Each pass is one state; "go to" states loop with the next reply.
  for (;;) {
    if (state_ == 0) return;
    PassErrorToIdle(reply);
    const char first = reply.empty() ? '\0' : reply[0];
    switch (state_) {
      case 1:
        bus_.ShowStatusText("\tLooking for controllers on COM" + std::to_string(currentPort_) + "...");
        id_ = Identification{};
        silenceProbeSent_ = false;
        state_ = 2;
        reply.clear();
        continue;
      case 2:
        id_.checksum = false;
        state_ = 3;
        Send("\r", afterReset_ && addressZero_ ? kAfterResetMs : 0);
        return;
      case 3:
        if (reply.empty()) {
          state_ = 5;
          continue;
        }
        if (first == 'Y') {
          state_ = 9;
          Send("!\r");
          return;
        }
        if (reply == "E4\r" || reply == "B\r") {
          id_.model = "TQW2xx";
          id_.address = 0;
          bus_.ReopenPort(currentPort_, 1, 7);
          state_ = 9;
          reply.clear();
          continue;
        }
        if (first == 'E' && (BeginsNoCase(reply, "E9") || BeginsNoCase(reply, "E1"))) {
          id_.checksum = true;
          state_ = 4;
          // A made-up reply that takes state 4 straight to its 'Y' branch, which sends the
          // checksummed probe.
          reply = "Y\r";
          continue;
        }
        if (first == 'E' && BeginsNoCase(reply, "E66")) {
          state_ = 9;
          Send("!\r");
          return;
        }
        if (Contains(reply, "ADDR=")) {
          state_ = 9;
          continue;
        }
        return;
      case 4:
        if (reply.empty()) {
          state_ = 5;
          continue;
        }
        if (first == 'Y') {
          id_.address = 0;
          state_ = 9;
          Send("!21\r");
        }
        return;
      case 5:
        state_ = 6;
        Send(id_.checksum ? "!21\r" : "!\r", afterReset_ && !addressZero_ ? kAfterResetMs : 0);
        return;
      case 6:
        if (Contains(reply, "ADDR=")) {
          const bool sure = ParseIdentification(reply, id_);
          // An unsure address is tested in state 7, a doubtful one makes no driver, and a plain
          // one goes on to state 9.
          state_ = !sure ? 7 : id_.doubtful ? 10 : 9;
          reply.clear();
          continue;
        }
        if (reply.empty()) {
          if (silenceProbeSent_ || bus_.HasAnyController()) {
            state_ = 10;
            continue;
          }
          silenceProbeSent_ = true;
          // 0xA1 is '!' (0x21) with the top bit set, which a listener at 7 bits and odd parity
          // takes as '!'. It is sent once per port, and the state stays 6 for the answer.
          Send("\xA1\r");
        }
        return;
      case 7: {
        // Addresses the short reading with a checksum, "1!" plus its digits for address 1. Any
        // reply in state 8 confirms it; silence restores the raw address without checksum.
        std::string text = std::to_string(id_.address) + "!";
        text += linetext::ChecksumDigits(text);
        id_.checksum = true;
        Send(text + "\r");
        state_ = 8;
        return;
      }
      case 8:
        if (reply.empty()) {
          id_.address = id_.rawAddress;
          id_.checksum = false;
        }
        state_ = 9;
        reply.clear();
        continue;
      case 9:
        if (reply.empty() && !id_.model.empty()) {
          CreateDriver();
          return;
        }
        if (reply.empty()) {
          bus_.LogPortFree("Scan(Found)");
          // 3A is the low byte of the character sum of "EXIT", 0x13A.
          Send(id_.checksum ? "EXIT3A\r" : "EXIT\r");
          state_ = 3;
          return;
        }
        if (Contains(reply, "ADDR=")) {
          ParseIdentification(reply, id_);
          if (id_.doubtful) {
            state_ = 10;
            reply.clear();
            continue;
          }
          CreateDriver();
        }
        return;
      default:
        // The controller at 0 may answer a broadcast first; the others' lines still follow.
        if (Contains(reply, "ADDR=")) {
          state_ = 6;
          continue;
        }
        // Noise on the line is no answer: only silence ends the wait for them.
        if (!reply.empty()) return;
        if (bus_.HasAnyController()) {
          bus_.MakeFirstControllerCurrent();
          End();
        } else {
          NextPort();
        }
        return;
    }
  }
}

void CPortScan::CreateDriver() {
  if (auto driver = bus_.NewDriver(id_.model, id_.address, id_.checksum)) {
    bus_.AddController(std::move(driver));
  } else {
    // No time-out stays armed while the message is up; the 200 ms below start after it.
    deadline_.reset();
    platform::ShowMessage("This version of Velantro 32 does NOT support " + id_.model + ".");
  }
  // An address other than 0 waits in state 6 for further identification lines; address 0 goes to
  // state 10, where silence ends the scan. An unsupported model takes the same path.
  state_ = id_.address != 0 ? 6 : 10;
  deadline_ = platform::Clock().TickMs() + kStepMs;
  bus_.UpdateStatus();
}

void CPortScan::NextPort() {
  for (;;) {
    // Wraps from 8 to 1: a start at 3 tries 4 to 8, then 1 and 2. Ports that fail to open are
    // skipped.
    currentPort_ = currentPort_ >= kLastPort ? 1 : currentPort_ + 1;
    if (currentPort_ == startPort_) break;
    state_ = 1;
    if (bus_.ReopenPort(currentPort_, 0, 8)) {
      Step("");
      return;
    }
  }
  // Back where it began: settle on the start port, or the next higher that opens.
  for (std::uint8_t port = startPort_; port <= kLastPort; ++port) {
    if (bus_.ReopenPort(port, 0, 8)) {
      currentPort_ = port;
      break;
    }
  }
  End();
}

void CPortScan::End() {
  // State 0 comes first, so a Step arriving during the calls below does nothing.
  state_ = 0;
  deadline_.reset();
  bus_.ShowStatusText("");
  bus_.UpdateStatus();
  // Ending without an open port found nothing and cannot say it did.
  const CSerialPort* port = bus_.Port();
  bus_.LogPortFree(port && port->IsOpen() ? "Scan(Success)" : "Scan(Failed): no port open");
  bus_.SetIdle();
  // One node at a time, so that forgetting an operation still reaches the nodes not yet replayed.
  while (!saved_.empty()) {
    // Moved out and unlinked before the replay, so the list may change during that call.
    SavedQueue node = std::move(saved_.front());
    saved_.pop_front();
    bus_.ReplayQueue(node.address, std::move(node.queue));
  }
  bus_.WakeScheduler();
}
