#pragma once
#include <cstdint>

// When the line counts as fallen quiet: no byte for the quiet time, counted
// from the start of the wait or from the last byte, and in any case a few
// characters past the quiet time from the start, so a controller that keeps
// talking holds nobody up for longer.
class CQuietLine {
public:
  // Starts a wait at now on a line running at baud (0: not known).
  void Begin(std::uint64_t now, int baud);
  // A byte came in at now.
  void Heard(std::uint64_t now) { lastByte_ = now; }
  bool IsQuiet(std::uint64_t now) const;

  // Quiet time and its bound for a baud rate, ten bits a character.
  static std::uint64_t QuietMs(int baud);
  static std::uint64_t BoundMs(int baud);

private:
  std::uint64_t from_ = 0;
  std::uint64_t lastByte_ = 0;
  std::uint64_t quietMs_ = 0;
  std::uint64_t boundMs_ = 0;
};
