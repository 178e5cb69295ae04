#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/CLineState.h"
#include "platform/SerialDevice.h"

class CSerialPortSink;

// The one open COM port: writes command text, splits what arrives into
// lines at the end sign of the last send, receives counted binary blocks,
// and writes the communication log.
class CSerialPort {
public:
  // Keep values: port 0, baud 0, parity 3, stop bits 0, data bits 0 take
  // the setting from the port as it is (or the last good settings).
  CSerialPort(CSerialPortSink* sink, std::uint8_t port, int baud = 0, std::uint8_t parity = 3,
              std::uint8_t stopBits = 0, std::uint8_t dataBits = 0);
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;
  ~CSerialPort();

  bool Open(std::uint8_t port, int baud, std::uint8_t parity, std::uint8_t stopBits, std::uint8_t dataBits);
  bool IsOpen() const { return open_; }
  // Which opening of the device the line is in; 0 while it is closed. A close, a loss or a
  // re-open starts another, so a transfer can tell whether the line is still the one it began on.
  std::uint64_t Session() const { return open_ ? session_ : 0; }
  // The device's descriptor, for waiting on its data; -1 when closed.
  int Handle() const { return device_.Handle(); }
  void GetSettings(std::uint8_t& port, int& baud, std::uint8_t& parity, std::uint8_t& stopBits,
                   std::uint8_t& dataBits) const;
  std::uint8_t GetPortNumber() const { return portNumber_; }
  int Baud() const { return current_.baud; }
  // The device path and the system's reason when the last open failed there.
  const std::string& OpenFailure() const { return openFailure_; }
  void Close();
  // Closes and names a line whose device went away; true when it had. Asks
  // the device only, so it may run while no traffic moves (a box is open).
  bool CheckLine();

  void Send(const std::string& text, const std::string& endSign, int binaryCount);
  void Poll();

  void LogLine(std::string_view text) { LogJoined({text}); }
  void LogPortFree(std::string_view text);
  static std::string TimeStamp();

  // Whose bytes are on this line; see CLineState.
  CLineState& Line() { return line_; }
  const CLineState& Line() const { return line_; }

  // Bytes written since construction; lets a test wait for them on the far side.
  std::uint64_t BytesSent() const { return bytesSent_; }
  // Bytes read since construction, an LF owed to a line before among them.
  std::uint64_t BytesReceived() const { return bytesReceived_; }
  // Output that comes unasked follows at the wire's rate: how long until a few more
  // characters can have come, whole milliseconds. 0 when the port is closed.
  std::uint64_t FewCharactersMs() const;

private:
  int ReadWaiting(std::uint8_t* into, int count);
  // Every read that brought bytes: counted, and the line told it was heard.
  void CountReceived(std::size_t bytes);
  // Closes the port whose device went away and says so, once: a closed port is not polled.
  void LoseLine();
  void NothingWaiting();
  void PollBinary(int& waiting);
  void PollText();
  std::optional<int> ReadTextNow();
  void HandOnLines();
  std::size_t NextLineEnd() const;
  void HandOn(std::string line, bool beganEarlier);
  void MarkEarlierInput();
  bool PartLineSaysSomething() const;
  bool PartLineStillComing(int got) const;
  int TookText(std::size_t before);
  bool TakeOwedLf(char first, bool intoBlock);
  std::size_t EndOfLineEnd(std::size_t end);
  void LogBlock();
  // One line of the log: the parts escaped and joined, stamped where they name traffic.
  void LogJoined(std::initializer_list<std::string_view> parts);
  void FillKeepValues(int& baud, std::uint8_t& parity, std::uint8_t& stopBits, std::uint8_t& dataBits) const;
  void WaitForQuietLine();
  void ClearReceiveBuffer();

  std::uint8_t portNumber_;
  platform::SerialDevice device_;
  platform::LineSettings current_;
  std::string receive_;
  std::size_t receiveHead_ = 0;  // consumed prefix of receive_
  std::size_t searchFrom_ = 0;   // receive_ holds no end sign before this
  std::size_t earlierEnd_ = 0;   // receive_ before this came before the last command was written
  bool earlierPartComing_ = false;  // the part line at earlierEnd_ was still growing then
  // Every command QV writes ends its answer lines at a CR: so do lines heard before the first.
  std::string endSign_ = "\r";
  CSerialPortSink* sink_;
  bool open_ = false;
  std::uint64_t session_ = 0;
  std::string openFailure_;
  std::string path_;  // the device opened last
  platform::LineSettings lastGood_;
  CLineState line_;
  bool logging_ = false;
  // Kept between lines, so that writing one needs no memory of its own.
  std::string logText_, logOut_;
  std::uint64_t textHeardAt_ = 0;  // when bytes last came into receive_
  // The line handed on last ended at a CR that was the last byte read: an LF next is its end.
  bool lfOwedToCr_ = false;
  // The last CR read was followed by an LF: the controllers end their lines CR LF.
  bool linesEndCrLf_ = false;
  std::uint64_t blockCannotBeginBefore_ = 0;  // on the clock, for the block awaited now
  std::uint64_t bytesSent_ = 0;
  std::uint64_t bytesReceived_ = 0;
};
