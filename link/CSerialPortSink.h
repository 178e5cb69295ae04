#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Where a serial port hands what it receives; the controller bus is the
// one in the program.
class CSerialPortSink {
public:
  virtual ~CSerialPortSink() = default;
  virtual void OnLine(const std::string& line) = 0;
  // A line that began before the command now outstanding was written: whatever it says, it is
  // not that command's answer.
  virtual void OnEarlierLine(const std::string& line) { OnLine(line); }
  virtual void OnBinaryData(std::vector<std::uint8_t> data) = 0;
  virtual void OnReceiveProgress(int bytesRemaining) = 0;
  virtual bool MainWindowExists() = 0;
  virtual bool PumpOneMessage() = 0;
};
