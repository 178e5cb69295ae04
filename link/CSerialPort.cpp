#include "link/CSerialPort.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "link/CCommLog.h"
#include "link/CQuietLine.h"
#include "link/CSerialPortSink.h"
#include "platform/ComPorts.h"
#include "platform/IClock.h"
#include "platform/IQuestions.h"

namespace {

constexpr unsigned kQuietStepMs = 1;
constexpr unsigned kDrainBoundMs = 1000;
constexpr std::uint8_t kKeepParity = 3;

const char* ParityText(int parity) {
  switch (parity) {
    case 0: return "None";
    case 1: return "Odd";
    case 2: return "Even";
    default: return "Unknown!!!";
  }
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

std::string HeadLine() {
  const platform::LocalTime t = platform::Clock().Now();
  char text[96];
  std::snprintf(text, sizeof text, "Velantro32: %s %i. %i %i:%02i:%02i", kMonths[(t.month + 11) % 12], t.day,
                t.year, t.hour, t.minute, t.second);
  return text;
}

bool HasStampWord(const std::string& text) {
  for (const char* word : {"Send", "Recv", "Flushed", "Passed", "Machine"})
    if (text.find(word) != std::string::npos) return true;
  return false;
}

std::string HexRow(const std::uint8_t* bytes, std::size_t count) {
  std::string row;
  char hex[4];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(hex, sizeof hex, "%02X ", bytes[i]);
    row += hex;
    if (i == 7) row += "| ";
  }
  return row;
}

// An answer in the former settings may end after the port has switched: its LF then reads
// with the parity bit as its eighth, and is an LF all the same. (A CR reads the same either way.)
bool IsLineFeed(char c) { return (static_cast<unsigned char>(c) & 0x7F) == '\n'; }

// An LF beside the CR that ends a line (LF CR, or one the cut left leading it) is part of its end.
void DropEndLfs(std::string& line) {
  if (!line.empty() && IsLineFeed(line.front())) line.erase(0, 1);
  const std::size_t size = line.size();
  if (size >= 2 && line[size - 1] == '\r' && IsLineFeed(line[size - 2])) line.erase(size - 2, 1);
}

}  // namespace

CSerialPort::CSerialPort(CSerialPortSink* sink, std::uint8_t port, int baud, std::uint8_t parity,
                         std::uint8_t stopBits, std::uint8_t dataBits)
    : portNumber_(port), sink_(sink) {
  if (CCommLog::Restart()) {
    logging_ = true;
    LogLine("");
    LogLine(HeadLine());
  } else {
    platform::ShowMessage("Unable to open \"" + CCommLog::Path() + "\"\r\nLogging disabled...");
  }
  open_ = Open(port, baud, parity, stopBits, dataBits);
}

CSerialPort::~CSerialPort() = default;

void CSerialPort::FillKeepValues(int& baud, std::uint8_t& parity, std::uint8_t& stopBits,
                                 std::uint8_t& dataBits) const {
  const platform::LineSettings& from = open_ ? current_ : lastGood_;
  if (baud == 0) baud = from.baud;
  if (parity == kKeepParity) parity = static_cast<std::uint8_t>(from.parity);
  if (stopBits == 0) stopBits = static_cast<std::uint8_t>(from.stopBits);
  if (dataBits == 0) dataBits = static_cast<std::uint8_t>(from.dataBits);
}

bool CSerialPort::Open(std::uint8_t port, int baud, std::uint8_t parity, std::uint8_t stopBits,
                       std::uint8_t dataBits) {
  // A re-scan or a settings change may be the first to meet a line that went away.
  CheckLine();
  ClearReceiveBuffer();
  FillKeepValues(baud, parity, stopBits, dataBits);
  const std::uint8_t number = port == 0 ? portNumber_ : port;
  if (open_ && number == portNumber_ && baud == current_.baud && parity == current_.parity) return true;

  open_ = false;
  portNumber_ = number;
  // Bytes still due to a block would be read, and raw bytes written, in other settings.
  line_.EndTransfer();
  // Whatever is still queued for the old settings must leave first, unless the line has stalled.
  device_.Drain(kDrainBoundMs);
  device_.Close();

  const platform::LineSettings wanted{baud, parity, stopBits == 2 ? 2 : 1, dataBits};
  char text[128];
  std::snprintf(text, sizeof text, "Port %i Baud %i Parity %s StopBits %i Databits %i", portNumber_, wanted.baud,
                ParityText(wanted.parity), wanted.stopBits, wanted.dataBits);
  LogLine(TimeStamp() + text);

  path_ = platform::ComPortPath(portNumber_);
  if (!device_.Open(path_)) {
    openFailure_ = path_ + ": " + std::strerror(errno);
    LogLine(TimeStamp() + "Open Port FAILED...");
    return false;
  }
  if (!device_.Apply(wanted)) {
    platform::ShowMessage("Error setting port parameters (SetCommState): " + std::to_string(errno));
    return false;
  }
  current_ = device_.Current();
  if (!device_.ReadBackMatches()) return false;
  WaitForQuietLine();
  open_ = true;
  ++session_;
  lastGood_ = current_;
  return true;
}

void CSerialPort::WaitForQuietLine() {
  // What came before the switch was read in the old settings; what comes after it is kept,
  // for a prompt answer to the command that switched belongs to that command.
  device_.DropInput();
  CQuietLine quiet;
  quiet.Begin(platform::Clock().TickMs(), current_.baud);
  int seen = 0;
  while (!quiet.IsQuiet(platform::Clock().TickMs())) {
    platform::Clock().SleepMs(kQuietStepMs);
    const int waiting = device_.Waiting();
    if (waiting <= seen) continue;
    seen = waiting;
    quiet.Heard(platform::Clock().TickMs());
  }
}

void CSerialPort::GetSettings(std::uint8_t& port, int& baud, std::uint8_t& parity, std::uint8_t& stopBits,
                              std::uint8_t& dataBits) const {
  port = portNumber_;
  baud = current_.baud;
  parity = static_cast<std::uint8_t>(current_.parity);
  stopBits = current_.stopBits == 2 ? 2 : 1;
  dataBits = static_cast<std::uint8_t>(current_.dataBits);
}

void CSerialPort::Close() {
  open_ = false;
  line_.EndTransfer();
  device_.Close();
}

void CSerialPort::Send(const std::string& text, const std::string& endSign, int binaryCount) {
  if (!line_.IsReceivingBlock()) MarkEarlierInput();
  if (binaryCount > 0) {
    if (line_.IsReceivingBlock()) return;
    line_.ExpectBlock(static_cast<std::size_t>(binaryCount));
    // The block can begin only once the command has crossed and been heard.
    blockCannotBeginBefore_ = platform::Clock().TickMs() + text.size() * 10 * 1000 / static_cast<std::size_t>(
                                                                std::max(1, current_.baud));
  }
  endSign_ = endSign;
  if (const long written = device_.Write(text); written > 0) bytesSent_ += static_cast<std::uint64_t>(written);
  if (line_.IsSendingRaw()) {
    char line[32];
    std::snprintf(line, sizeof line, "Binary - Send: %02X", text.empty() ? 0u : static_cast<unsigned char>(text[0]));
    LogLine(line);
  } else {
    LogJoined({"Send: '", text, "'"});
  }
}

int CSerialPort::ReadWaiting(std::uint8_t* into, int count) {
  const long got = device_.Read(into, static_cast<std::size_t>(count));
  if (got != count) {
    if (device_.Lost()) {
      LoseLine();
      return 0;
    }
    platform::ShowMessage("Error reading port");
  }
  if (got <= 0) return 0;
  CountReceived(static_cast<std::size_t>(got));
  return static_cast<int>(got);
}

void CSerialPort::CountReceived(std::size_t bytes) {
  bytesReceived_ += bytes;
  line_.Heard(platform::Clock().TickMs());
}

void CSerialPort::LoseLine() {
  Close();
  // The device's path is the file system's bytes, not a controller's Latin-1.
  platform::Questions().AskAboutFile("The serial line " + path_ + " was lost.", "Velantro32", platform::Buttons::Ok,
                                     platform::Icon::None);
}

bool CSerialPort::CheckLine() {
  if (!device_.Lost()) return false;
  LoseLine();
  return true;
}

void CSerialPort::Poll() {
  if (!device_.IsOpen()) return;
  if (line_.IsReceivingBlock()) {
    int waiting = device_.Waiting();
    if (waiting <= 0) {
      NothingWaiting();
      return;
    }
    PollBinary(waiting);
    if (line_.IsReceivingBlock() || waiting <= 0 || !device_.IsOpen()) return;
  }
  PollText();
}

void CSerialPort::NothingWaiting() {
  // A device that went away reads as empty or failing, and keeps waking whoever waits on it.
  if (device_.Lost()) {
    LoseLine();
    return;
  }
  // Lines read as the last command was written are handed on still.
  if (!line_.IsReceivingBlock() && receiveHead_ < earlierEnd_) HandOnLines();
}

void CSerialPort::PollBinary(int& waiting) {
  std::uint8_t* tail = line_.BlockTail();
  int n = ReadWaiting(tail, std::min<int>(waiting, static_cast<int>(line_.BlockBytesLeft())));
  if (!device_.IsOpen()) return;
  waiting -= n;
  // The LF of the CR LF that ended the line asking for the block is still the line's.
  if (n > 0 && TakeOwedLf(static_cast<char>(tail[0]), true)) {
    std::memmove(tail, tail + 1, static_cast<std::size_t>(n - 1));
    --n;
  }
  // The LF alone came: no byte of the block yet, so nothing to re-arm the wait for it.
  if (n == 0) return;
  line_.BlockReceived(static_cast<std::size_t>(n));
  if (line_.IsReceivingBlock()) {
    if (sink_) sink_->OnReceiveProgress(static_cast<int>(line_.BlockBytesLeft()));
    return;
  }
  LogBlock();
  std::vector<std::uint8_t> block = line_.TakeBlock();
  if (sink_) sink_->OnBinaryData(std::move(block));
}

void CSerialPort::LogBlock() {
  const std::vector<std::uint8_t>& block = line_.Block();
  LogLine("Binary - Recv:");
  for (std::size_t at = 0; at < block.size(); at += 16) {
    LogLine("  " + HexRow(block.data() + at, std::min<std::size_t>(16, block.size() - at)));
  }
}

void CSerialPort::PollText() {
  const std::optional<int> got = ReadTextNow();
  if (!device_.IsOpen()) return;
  if (!got) {
    NothingWaiting();
    return;
  }
  HandOnLines();
}

// Read without asking first how much waits, which most polls that asked found to be some:
// as if the device had said how much, and then all of it was read. None when nothing came.
std::optional<int> CSerialPort::ReadTextNow() {
  constexpr std::size_t kChunk = 256;
  const std::size_t before = receive_.size();
  long last = 0;
  do {
    const std::size_t at = receive_.size();
    receive_.resize(at + kChunk);
    last = device_.Read(reinterpret_cast<std::uint8_t*>(receive_.data() + at), kChunk);
    receive_.resize(at + static_cast<std::size_t>(std::max(0L, last)));
  } while (last == static_cast<long>(kChunk));
  if (receive_.size() > before) {
    CountReceived(receive_.size() - before);
    return TookText(before);
  }
  if (last >= 0 || device_.Waiting() <= 0) return std::nullopt;
  // Bytes wait, yet reading them failed.
  if (device_.Lost()) {
    LoseLine();
  } else {
    platform::ShowMessage("Error reading port");
  }
  return 0;
}

// What came into receive_ from before on, with an LF that was the line before's taken off.
int CSerialPort::TookText(std::size_t before) {
  int got = static_cast<int>(receive_.size() - before);
  if (got <= 0) return 0;
  textHeardAt_ = platform::Clock().TickMs();
  if (TakeOwedLf(receive_[before], false)) {
    receive_.erase(before, 1);
    --got;
  }
  // Earlier bytes were already cleaned when they arrived.
  std::replace(receive_.begin() + static_cast<std::ptrdiff_t>(before), receive_.end(), '\0', '_');
  return got;
}

// The first byte read after a line's CR: an LF there ends that line, not the next. A block may
// begin with the byte 0x0A, so there it is the line's where it came before the block could have
// begun, or where the lines end CR LF (controllers on one line may end theirs differently).
bool CSerialPort::TakeOwedLf(char first, bool intoBlock) {
  if (!lfOwedToCr_) return false;
  lfOwedToCr_ = false;
  if (intoBlock) return first == '\n' && (linesEndCrLf_ || platform::Clock().TickMs() <= blockCannotBeginBefore_);
  const bool isLf = IsLineFeed(first);
  linesEndCrLf_ = isLf;
  return isLf;
}

// Input that waited unread (behind a modal question, say) came before the command about to be
// written, so it cannot be that command's answer: it is read now and handed on as earlier.
void CSerialPort::MarkEarlierInput() {
  if (!device_.IsOpen() || line_.IsSendingRaw()) return;
  const int got = ReadTextNow().value_or(0);
  earlierEnd_ = receive_.size();
  // A part line still coming in is one the controller is saying now: it ends at its own end
  // sign, whole. One that stopped coming is cut at the write.
  earlierPartComing_ = PartLineStillComing(got);
}

// A line's bytes follow each other at the wire's rate, and a poll may fall between two of them:
// the line has stopped only once it has fallen quiet.
bool CSerialPort::PartLineStillComing(int got) const {
  if (!PartLineSaysSomething()) return false;
  if (got > 0) return true;
  return platform::Clock().TickMs() < textHeardAt_ + CQuietLine::QuietMs(current_.baud);
}

// The LF of a CR LF answer is no line in progress.
bool CSerialPort::PartLineSaysSomething() const {
  const std::size_t last = endSign_.empty() ? std::string::npos : receive_.rfind(endSign_);
  const std::size_t from = last == std::string::npos ? receiveHead_ : std::max(receiveHead_, last + endSign_.size());
  return std::find_if_not(receive_.begin() + static_cast<std::ptrdiff_t>(std::min(from, receive_.size())), receive_.end(),
                          IsLineFeed) != receive_.end();
}

// What came before the last write is left-over output, not the answer the write awaits.
void CSerialPort::HandOn(std::string line, bool beganEarlier) {
  if (!sink_) return;
  DropEndLfs(line);
  if (beganEarlier) {
    // An LF cut off from its CR is no output of its own.
    if (line.empty()) return;
    sink_->OnEarlierLine(line);
    return;
  }
  sink_->OnLine(line);
}

std::uint64_t CSerialPort::FewCharactersMs() const {
  if (!open_) return 0;
  constexpr std::uint64_t kBits = 8 * 10;
  const auto baud = static_cast<std::uint64_t>(current_.baud > 0 ? current_.baud : 9600);
  // Rounded up: a wait cut short finds the characters still coming.
  return (kBits * 1000 + baud - 1) / baud;
}

void CSerialPort::HandOnLines() {
  if (endSign_.empty()) {
    std::string all = receive_.substr(receiveHead_);
    LogJoined({"Recv: '", all, "' (No Endsign...)"});
    const bool earlier = receiveHead_ < earlierEnd_;
    ClearReceiveBuffer();
    HandOn(all, earlier);
    return;
  }
  for (;;) {
    const std::size_t end = NextLineEnd();
    if (end == std::string::npos) {
      // A partial end sign may still complete at the tail.
      searchFrom_ = receive_.size() >= endSign_.size() ? receive_.size() - endSign_.size() + 1 : 0;
      break;
    }
    std::string line = receive_.substr(receiveHead_, end - receiveHead_);
    const bool earlier = receiveHead_ < earlierEnd_;
    const std::size_t next = EndOfLineEnd(end);
    LogJoined({"Recv: '", std::string_view(receive_).substr(receiveHead_, next - receiveHead_), "'"});
    receiveHead_ = next;
    searchFrom_ = next;
    HandOn(line, earlier);
    // The line may have reopened the port, which empties the buffer.
    if (!sink_ || !sink_->MainWindowExists()) break;
    // The windows get a turn between lines; after the last one the step
    // returns to them anyway.
    if (receive_.find(endSign_, end) == std::string::npos) continue;
    if (sink_->PumpOneMessage() && !sink_->MainWindowExists()) break;
  }
  if (receiveHead_ > 0 && receiveHead_ * 2 >= receive_.size()) {
    receive_.erase(0, receiveHead_);
    searchFrom_ = searchFrom_ > receiveHead_ ? searchFrom_ - receiveHead_ : 0;
    earlierEnd_ = earlierEnd_ > receiveHead_ ? earlierEnd_ - receiveHead_ : 0;
    receiveHead_ = 0;
  }
}

// Past an LF that follows the CR ending a line at end, which is that line's too. A CR that is
// the last byte read still owes its LF.
std::size_t CSerialPort::EndOfLineEnd(std::size_t end) {
  if (end == 0 || receive_[end - 1] != '\r') return end;
  if (end == receive_.size()) {
    lfOwedToCr_ = true;
    return end;
  }
  linesEndCrLf_ = IsLineFeed(receive_[end]);
  return linesEndCrLf_ ? end + 1 : end;
}

// Where the line at receiveHead_ ends; npos while it is incomplete. Output that came before the
// last write and had stopped coming ends there, whole or not: what follows is never glued to it.
std::size_t CSerialPort::NextLineEnd() const {
  const std::size_t at = receive_.find(endSign_, std::max(searchFrom_, receiveHead_));
  const std::size_t end = at == std::string::npos ? at : at + endSign_.size();
  if (receiveHead_ < earlierEnd_ && !earlierPartComing_ && (end == std::string::npos || end > earlierEnd_))
    return earlierEnd_;
  return end;
}

void CSerialPort::ClearReceiveBuffer() {
  // An LF owed from before is dropped with the rest, or lost with the line.
  lfOwedToCr_ = false;
  receive_.clear();
  receiveHead_ = 0;
  searchFrom_ = 0;
  earlierEnd_ = 0;
}

std::string CSerialPort::TimeStamp() { return CCommLog::TimeStamp(); }

// A line in the wrong format reads with eighth bits set: its 7-bit reading follows it.
void CSerialPort::LogJoined(std::initializer_list<std::string_view> parts) {
  if (!logging_) return;
  logText_.clear();
  for (const std::string_view part : parts) CCommLog::AppendEscaped(logText_, part);
  logText_ += "\r\n";
  if (!HasStampWord(logText_)) {
    CCommLog::Append(logText_);
    return;
  }
  logOut_.clear();
  CCommLog::AppendTimeStamp(logOut_);
  const std::size_t stampSize = logOut_.size();
  logOut_ += logText_;
  if (std::any_of(logText_.begin(), logText_.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; })) {
    std::string sevenBit = logText_.substr(0, logText_.size() - 2);
    for (char& c : sevenBit) c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
    const std::size_t first = sevenBit.find('\'');
    const std::size_t last = sevenBit.rfind('\'');
    logOut_.append(logOut_.substr(0, stampSize));
    logOut_ += "7bit: ";
    if (first != std::string::npos) logOut_.append(sevenBit, first, last - first + 1);
    logOut_ += "\r\n";
  }
  CCommLog::Append(logOut_);
}

void CSerialPort::LogPortFree(std::string_view text) {
  logOut_.clear();
  CCommLog::AppendTimeStamp(logOut_);
  logOut_ += "Port Free says: ";
  logOut_ += text;
  logOut_ += "\r\n";
  CCommLog::Append(logOut_);
}
