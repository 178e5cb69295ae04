#pragma once
#include <cstdint>
#include <list>
#include <optional>
#include <string>

#include "link/ControllerCommand.h"

class CControllerBus;
class CRequester;

// What an identification line says.
struct Identification {
  std::string model;
  std::uint8_t address = 0;     // after its checksum digits were taken off
  std::uint8_t rawAddress = 0;  // before
  bool checksum = false;        // in: what the line is thought to carry; out: what it does
  bool doubtful = false;        // the address text holds more than the address
};

// The port scan of the bus: probes each port in turn, reads the
// identification lines and makes one driver per controller found. Each
// received line and each 200 ms step deadline runs one step.
class CPortScan {
public:
  explicit CPortScan(CControllerBus& bus) : bus_(bus) {}

  int State() const { return state_; }
  void Begin(std::uint8_t startPort);  // state 1 on the bus's current port
  void SetEnded(int state) { state_ = state; }
  void Step(const std::string& reply);
  void CheckTimeout(std::uint64_t now);
  void SetAfterReset(bool afterReset, bool addressZero);
  void SaveQueue(CommandQueue queue, std::uint8_t address);
  // The saved commands of an operation that goes away are dropped without a call.
  void ForgetMachine(const CRequester* machine);

  // Reads [model][sep]ADDR=[address][:CHS=..][checksum digits]. False when
  // the address may be a short one followed by two decimal checksum digits.
  static bool ParseIdentification(const std::string& line, Identification& id);

private:
  void Send(const std::string& text, std::uint32_t extraMs = 0);
  bool PassErrorToIdle(const std::string& reply);
  void CreateDriver();
  void NextPort();
  void End();

  CControllerBus& bus_;
  int state_ = 0;
  std::optional<std::uint64_t> deadline_;
  Identification id_;
  std::uint8_t currentPort_ = 1;
  std::uint8_t startPort_ = 1;
  bool silenceProbeSent_ = false;
  bool afterReset_ = false;
  bool addressZero_ = true;
  struct SavedQueue {
    CommandQueue queue;
    std::uint8_t address;
  };
  std::list<SavedQueue> saved_;
};
