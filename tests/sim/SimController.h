#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/sim/SimWire.h"

namespace sim {

// One simulated controller on a SimLine: answers from a table the test fills, with named
// failure switches. Families derive from it and override Answer.
class SimController {
public:
  // Bytes the controller puts on the line for one received line, in the format and at the
  // baud it heard that line in (a controller told to change them answers first).
  struct Transmission {
    std::string bytes;
    std::uint64_t delayMs = 0;
    LineFormat format = LineFormat::k8N1;
    int baud = 9600;
  };

  explicit SimController(int address = 0, LineFormat format = LineFormat::k8N1, int baud = 9600);
  virtual ~SimController() = default;

  int Address() const { return address_; }
  void SetAddress(int address) { address_ = address; }
  LineFormat Format() const { return format_; }
  void SetFormat(LineFormat format) { format_ = format; }
  int Baud() const { return baud_; }
  void SetBaud(int baud) { baud_ = baud; }
  bool ChecksumMode() const { return checksum_; }
  void SetChecksumMode(bool on) { checksum_ = on; }

  // Answer lines (without CR) for a command as received without address and checksum.
  // A key ending in "=" answers every value set: Reply("MO=", {"OK"}).
  void Reply(const std::string& command, std::vector<std::string> lines);

  // Failure switches; Heal clears them all.
  void SetSilent(bool on) { silent_ = on; }
  void SetLate(std::uint64_t ms) { lateMs_ = ms; }
  void ErrorOnce(int code, const std::string& text);
  void ErrorAlways(int code, const std::string& text);
  void WarningOnce(int code, const std::string& text);
  void WarningAlways(int code, const std::string& text);
  void NoiseBeforeNextReply(const std::string& bytes) { noise_ = bytes; }
  void Heal();

  // What it understood, in order (address and checksum stripped; lines with a bad
  // checksum or addressed elsewhere are not in it).
  const std::vector<std::string>& Commands() const { return commands_; }
  int Count(const std::string& command) const;

  // One line as this controller received it (after the wire, without CR).
  virtual std::vector<Transmission> Hear(const std::string& line);

protected:
  // rest: the line after its address, checksum digits still on. Broadcasts override this.
  virtual bool IsAddressedTo(int lineAddress, const std::string& rest) const;
  // The base answers from the table; unknown commands get "E10:Unknown command", an
  // empty line nothing.
  virtual std::vector<std::string> Answer(const std::string& command);
  virtual std::vector<std::string> BadChecksumReply() const { return {"E9:Checksum error"}; }
  virtual std::uint64_t ReplyDelayMs() const { return lateMs_; }

  // Wraps reply lines (checksum digits, CR, pending noise) into one transmission.
  Transmission Transmit(const std::vector<std::string>& lines);

private:
  struct Failure {
    std::string line;
    bool always = false;
  };
  static std::optional<std::string> Take(std::optional<Failure>& failure);
  // Reply lines for one received line; empty when the controller stays silent.
  std::vector<std::string> Respond(const std::string& line);

  int address_;
  LineFormat format_;
  int baud_;
  bool checksum_ = false;
  std::map<std::string, std::vector<std::string>> table_;
  bool silent_ = false;
  std::uint64_t lateMs_ = 0;
  std::optional<Failure> error_;
  std::optional<Failure> warning_;
  std::string noise_;
  std::vector<std::string> commands_;
};

}  // namespace sim
