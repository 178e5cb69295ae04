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
  // What ends each line it says: a CR, or CR LF or LF CR as some controllers send.
  void SetLineEnd(const std::string& end) { lineEnd_ = end; }

  // Answer lines (without CR) for a command as received without address and checksum.
  // A key ending in "=" answers every value set: Reply("MO=", {"OK"}).
  void Reply(const std::string& command, std::vector<std::string> lines);
  // The command is answered as the controller answers it again.
  void ForgetReply(const std::string& command) { table_.erase(command); }

  // Failure switches; Heal clears them all.
  void SetSilent(bool on) { silent_ = on; }
  // Answers nothing from this command on (as received), as a controller that falls silent mid-read.
  void SilentFrom(const std::string& command) { silentFrom_ = command; }
  void SetLate(std::uint64_t ms) { lateMs_ = ms; }
  // Stops for ms on platform::Clock() once it hears this command (as received), as a
  // process stopped and resumed: what it answers meanwhile goes out, in order, when it goes on.
  void StallFrom(const std::string& command, std::uint64_t ms);
  void ErrorOnce(int code, const std::string& text);
  void ErrorAlways(int code, const std::string& text);
  void WarningOnce(int code, const std::string& text);
  void WarningAlways(int code, const std::string& text);
  // The command (as received, without address and checksum) gets the warning alone, no value line.
  void WarningOnlyFor(const std::string& command, int code, const std::string& text);
  void NoiseBeforeNextReply(const std::string& bytes) { noise_ = bytes; }
  // Leaves this command (as received) unanswered once, and from then on says a line
  // every everyMs on platform::Clock(), as a running program's output: "OUT=1", "OUT=2", ...
  void ChatterFrom(const std::string& command, std::uint64_t everyMs);
  // Says nothing more unprompted.
  void StopChatter() { chatterMs_ = 0; }
  void Heal();

  // Deaf to everything for ms on platform::Clock(), as while it boots.
  void Boot(std::uint64_t ms);
  bool Booting() const;

  // What it understood, in order (address and checksum stripped; lines with a bad
  // checksum or addressed elsewhere are not in it).
  const std::vector<std::string>& Commands() const { return commands_; }
  int Count(const std::string& command) const;

  // One line as this controller received it (after the wire, without CR).
  virtual std::vector<Transmission> Hear(const std::string& line);

  // Raw bytes it takes next instead of lines (a binary download), and one such byte.
  virtual std::size_t RawBytesWanted() const { return 0; }
  virtual std::vector<Transmission> HearRaw(char) { return {}; }

  // What it says unprompted since the last call; the line collects it on every Service.
  std::vector<Transmission> TakeSaid();

  // From now on it says "P=000001", "P=000002" and on unasked, linesPerSecond of them on
  // platform::Clock(); 0 as many as its baud carries (ten bytes a line, ten bits a byte);
  // below 0 it stops.
  void TalkUnasked(double linesPerSecond);
  // Stops, or goes on at linesPerSecond from the number it stopped at.
  void PauseUnasked() { unaskedRate_ = -1; }
  void ResumeUnasked(double linesPerSecond);
  // The unasked lines said so far.
  std::uint64_t UnaskedSaid() const { return unaskedSaid_; }
  static std::string UnaskedLine(std::uint64_t number);
  // Says one line unasked at the next Service, as a program's print, however late it answers.
  void SayNow(const std::string& line);

  // From now on every line it sends is kept, as it goes out: checksum digits on, no end.
  void KeepLinesSent() { keepLines_ = true; }
  const std::vector<std::string>& LinesSent() const { return linesSent_; }

protected:
  // command: the line after its address, checksum digits still on unless they were valid
  // in checksum mode. Broadcasts override this.
  virtual bool IsAddressedTo(int lineAddress, const std::string& command) const;
  // Commands answered even when their checksum is missing or wrong in checksum mode.
  virtual bool AnswersInAnyMode(const std::string&) const { return false; }
  // The base answers from the table; unknown commands get "E10:Unknown command", an
  // empty line nothing.
  virtual std::vector<std::string> Answer(const std::string& command);
  // The bytes sent for a line whose checksum does not hold, CR included.
  virtual std::string BadChecksumBytes() const;
  virtual std::uint64_t ReplyDelayMs() const { return lateMs_; }

  // The test's answer for a command, when it set one.
  const std::vector<std::string>* TableAnswer(const std::string& command) const;

  // Called from Answer: the reply to the current line goes out in these new settings.
  void SwitchLineNow(int baud, LineFormat format);

  // Lines sent unprompted, in the present settings.
  void Say(const std::vector<std::string>& lines);
  // Bytes as they stand, no CR added, after the reply delay.
  void SayBytes(const std::string& bytes);

  // Wraps reply lines (checksum digits, CR, pending noise) into one transmission.
  Transmission Transmit(const std::vector<std::string>& lines);

private:
  struct Failure {
    std::string line;
    bool always = false;
  };
  struct Heard {
    int address = 0;
    std::string command;
    bool checksumOk = true;
  };
  static std::optional<std::string> Take(std::optional<Failure>& failure);
  Heard Split(const std::string& line) const;
  // The transmission for one received line; none when the controller stays silent.
  std::optional<Transmission> Respond(const std::string& line);
  std::vector<std::string> AnswerWithFailures(const std::string& command);
  // The reply delay, or what is left of a stall when that is longer.
  std::uint64_t DelayNow() const;
  void ChatterDue();

  int address_;
  LineFormat format_;
  int baud_;
  bool checksum_ = false;
  std::string lineEnd_ = "\r";
  bool switchedNow_ = false;
  std::uint64_t deafUntil_ = 0;
  std::map<std::string, std::vector<std::string>> table_;
  bool silent_ = false;
  std::string silentFrom_;
  std::uint64_t lateMs_ = 0;
  std::string stallFrom_;
  std::uint64_t stallMs_ = 0;
  std::uint64_t stalledUntil_ = 0;
  std::optional<Failure> error_;
  std::optional<Failure> warning_;
  std::map<std::string, std::string> warningOnly_;
  std::string noise_;
  std::vector<std::string> commands_;
  std::vector<Transmission> said_;
  std::string chatterFrom_;
  std::uint64_t chatterMs_ = 0;
  std::uint64_t nextChatter_ = 0;
  int chatterCount_ = 0;
  double unaskedRate_ = -1;  // below 0: silent unless asked
  std::uint64_t unaskedFrom_ = 0;
  std::uint64_t unaskedSaid_ = 0;
  std::uint64_t unaskedBefore_ = 0;  // said before the latest start
  bool keepLines_ = false;
  std::vector<std::string> linesSent_;
};

}  // namespace sim
