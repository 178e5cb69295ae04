#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/sim/SimController.h"
#include "tests/sim/SimWire.h"

namespace sim {

// A pseudo-terminal standing in for the serial line: QV opens SlavePath(), the attached
// controllers answer through the master. The test drives it by calling Service().
class SimLine {
public:
  SimLine();  // throws std::runtime_error when no pseudo-terminal can be had
  ~SimLine();
  SimLine(const SimLine&) = delete;
  SimLine& operator=(const SimLine&) = delete;

  const std::string& SlavePath() const { return slavePath_; }

  // For QV in another process, reading as bytes arrive: Service no longer waits for them to
  // reach QV's queue, which QV may already have emptied. FarEnd is what such a loop waits on.
  void LetQvReadAlongside() { awaitDelivery_ = false; }
  int FarEnd() const { return master_; }

  // The far end closes, as an adapter pulled out: QV's end of the pseudo-terminal hangs up
  // and its path goes. What QV wrote before is read first; what is still on the wire, and
  // what the controllers say until Replug, is lost.
  void Hangup();
  // The line is back on a new pseudo-terminal, at a new SlavePath(), with the same
  // controllers attached.
  void Replug();

  // Not owned; the controller must outlive the line.
  void Attach(SimController& controller);

  // Reads what QV wrote, lets every controller hear each complete line (or its raw bytes,
  // while one takes them), and writes the replies and unprompted lines due by
  // platform::Clock() now. Never waits for QV; what it writes is ready for QV to read (and
  // counted by FIONREAD) when it returns. QV may re-set its port right after a write, before
  // the line looks: a controller hears what was read in QV's settings now or at the last
  // Service, whichever is its own.
  void Service();

  // Controllers that answer one line take turns this far apart, in the order attached.
  static constexpr std::uint64_t kTurnMs = 10;

  // Raw bytes to QV at once, past the wire (noise, a partial line, a NUL); ready to read on
  // return, like Service's.
  void Inject(const std::string& bytes);

  // Lines QV wrote, without their CR, as written.
  const std::vector<std::string>& Received() const { return received_; }
  void ClearReceived() { received_.clear(); }

  // Every byte read from QV so far, garbled or not.
  std::uint64_t BytesRead() const { return bytesRead_; }
  // Every byte of the controllers' written to QV so far (Inject's not counted).
  std::uint64_t BytesWritten() const { return bytesWritten_; }

  // From now on the line carries a byte at a time at baud, ten bits a byte, one way at a
  // time as on a two-wire bus: a controller hears a line once its last byte is over, and
  // what it says reaches QV byte by byte, each when it has crossed. Lines only: raw bytes
  // (a binary download) are not paced. Once either side's rate is switched, its bytes
  // take the time of the rate it sends at.
  void PaceAt(int baud);
  // How a real line strays from the even beat above: each byte a controller sends takes
  // up to jitter of a byte's time longer (drawn from seed), and the controllers start
  // sending on a clock of their own, phaseMs (below 1) past the test clock's ticks.
  struct Strays {
    double jitter = 0;
    double phaseMs = 0;
    std::uint64_t seed = 0;
  };
  void PaceAt(int baud, const Strays& strays);
  // The wire's time for so many bytes at the paced baud; 0 unpaced.
  double WireMs(std::uint64_t bytes) const { return byteMs_ * static_cast<double>(bytes); }

  // Bytes of the controllers' still to reach QV, or a line of QV's still on the wire.
  bool Carrying() const { return !pending_.empty() || !starting_.empty() || !crossing_.empty(); }

  // What QV last set on its port, read back from the slave.
  LineFormat QvFormat() const;
  int QvBaud() const;  // 0 for a speed without a number here

private:
  struct Settings {
    LineFormat format;
    int baud;
    bool operator==(const Settings&) const = default;
  };
  struct Pending {
    std::string bytes;
    LineFormat format;
    int baud;
  };

  void OpenPty();
  void ClosePty();
  void ReleaseGoneNumber();
  void ReadFromQv();
  Settings Qv() const;
  std::optional<Settings> SentIn(const SimController& controller) const;
  SimController* RawListener() const;
  void HandOnRaw(SimController& controller, char byte);
  void HandOn(const std::string& line);
  // A line QV wrote goes on the wire, or straight to the controllers when unpaced.
  void Carry(const std::string& line);
  void HandOnCrossed();
  // Takes the wire for so many bytes from its next free moment; when they are over.
  double Cross(std::size_t bytes);
  // Takes the wire for every transmission that starts before the next tick, in the order
  // they start: one that waits to start holds no other back meanwhile.
  void BookStarted();
  // The first moment of the controllers' clock at or after ms; ms itself without strays.
  double ControllerStart(double ms) const;
  // One byte's time on the wire from a controller, jitter included.
  double ByteMs(int baud) const;
  double ControllerByteMs(int baud);
  void SchedulePaced(std::vector<SimController::Transmission> transmissions, std::uint64_t extraMs);
  void Schedule(std::vector<SimController::Transmission> transmissions, std::uint64_t extraMs);
  void CollectSaid();
  void WriteDue();
  void Flush();
  int WaitingAtQv() const;
  void AwaitDelivery(int count) const;

  int master_ = -1;
  int slave_ = -1;  // held open so the pty outlives QV closing its port
  // After a hangup, the gone pty's number, kept until the line is back: tests run side by side,
  // and a port opening the gone path must not find another process's line there.
  int goneNumber_ = -1;
  std::string slavePath_;
  std::string input_;
  Settings before_{LineFormat::k8N1, 9600};  // QV's settings at the end of the last Service
  std::string output_;
  std::vector<SimController*> controllers_;
  std::multimap<std::uint64_t, Pending> pending_;  // by due tick, in order of making
  std::multimap<double, Pending> starting_;        // paced, by when they start
  std::vector<std::string> received_;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t bytesWritten_ = 0;
  bool awaitDelivery_ = true;
  double byteMs_ = 0;      // 0: the line is not paced
  double wireFreeMs_ = 0;  // on platform::Clock()
  struct Crossing {
    double overAtMs;
    std::string line;
    Settings now;     // QV's settings as it was read
    Settings before;  // and at the Service before
  };
  std::deque<Crossing> crossing_;  // QV's lines on the wire, by when they are over
  const Crossing* heard_ = nullptr;  // the one handed on now: heard in the settings it was written in
  double heardAtMs_ = -1;  // while a line that was over then is handed on
  std::optional<Strays> strays_;
  std::mt19937_64 jitterRandom_;
};

}  // namespace sim
