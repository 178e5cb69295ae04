#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Line format of a serial port. Parity uses the codes the link speaks:
// 0 none, 1 odd, 2 even.
struct LineSettings {
  int baud = 9600;
  int parity = 0;
  int stopBits = 1;
  int dataBits = 8;
  bool operator==(const LineSettings&) const = default;
};

// One serial device opened through termios, raw and non-blocking.
class SerialDevice {
public:
  SerialDevice() = default;
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;
  ~SerialDevice();

  bool Open(const std::string& path);  // exclusive use; errno tells why it failed
  bool IsOpen() const { return fd_ >= 0; }
  int Handle() const { return fd_; }
  void Close();

  // Raw mode, the given format, CTS flow control off. False when the
  // device refuses it or a baud rate has no termios speed.
  bool Apply(const LineSettings& settings);
  // The format as applied. Pseudo-terminals drop the data bits and the
  // parity enable, so the applied copy is what the link reads back.
  LineSettings Current() const { return applied_; }
  // True when the device reports the speed and stop bits last applied.
  bool ReadBackMatches() const;

  int Waiting() const;                            // bytes ready to read; -1 on error
  bool Purge();                                   // drops both queues
  long Read(std::uint8_t* buffer, std::size_t n); // -1 on error
  long Write(const std::string& bytes);           // -1 on error
  bool Drain();                                   // waits until output has left

private:
  int fd_ = -1;
  LineSettings applied_;
};

}  // namespace platform
