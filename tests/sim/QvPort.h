#pragma once
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "tests/sim/SimLine.h"
#include "tests/sim/SimWire.h"

namespace sim {

// QV's end of the line in the tests, opened and set the way the serial device does it.
class QvPort {
public:
  explicit QvPort(const std::string& path) { Open(path); }
  ~QvPort() { Close(); }
  QvPort(const QvPort&) = delete;
  QvPort& operator=(const QvPort&) = delete;

  void Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Waiting() const;

  void Configure(speed_t speed, LineFormat format);
  void Write(const std::string& bytes);
  std::string ReadNow();

  // Services the line until `lines` CRs are in, or the real-time budget is spent.
  std::string Read(SimLine& line, std::chrono::milliseconds budget, std::size_t lines = 1);
  // The same until `count` bytes are in.
  std::string ReadBytes(SimLine& line, std::size_t count);

  std::string Reply(SimLine& line, std::size_t lines = 1);
  std::string Quiet(SimLine& line);

private:
  int fd_ = -1;
};

}  // namespace sim
