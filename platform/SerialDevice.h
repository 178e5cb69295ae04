#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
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

// Whether the format a device reports (its termios control flags and
// speed) holds what was applied.
bool FormatHeld(const LineSettings& applied, unsigned int controlFlags, int baud, bool pseudoTerminal);

// Waits, on platform::Clock(), until queued() reports no output left or
// boundMs have passed; true when the output left.
bool WaitForOutputToLeave(const std::function<int()>& queued, unsigned boundMs);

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
  // True when the device reports the speed, data bits, parity and stop
  // bits last applied (of a pseudo-terminal, what it can hold).
  bool ReadBackMatches() const;

  int Waiting() const;                            // bytes ready to read; -1 on error
  // Drops what came in. What went out is left alone: on a pseudo-terminal an
  // output flush drops what the far end has not read yet.
  bool DropInput();
  long Read(std::uint8_t* buffer, std::size_t n); // -1 on error
  long Write(const std::string& bytes);           // -1 on error
  // Waits until output has left, at most boundMs; then drops what is left.
  bool Drain(unsigned boundMs);
  // The device went away under us (an adapter pulled out, the far end of a
  // pseudo-terminal closed): it reports hang-up or an error, or a call
  // failed the way calls on a vanished device fail.
  bool Lost() const;

private:
  void NoteFailure() const;

  int fd_ = -1;
  bool pseudoTerminal_ = false;
  mutable bool failedAsGone_ = false;
  LineSettings applied_;
};

}  // namespace platform
