#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/CRequester.h"
#include "machines/CGuarded.h"
#include "machines/CLifetime.h"

class CControllerBus;
class CParameters;
class CParmAnswer;

// Base of every controller operation: a small state machine that sends at
// most one command per step and moves on when the bus calls it back.
// Operations delete themselves when they end; the machine list frees their
// node on the next tick.
class CMachine : public CRequester {
public:
  CMachine(CControllerBus* bus, std::uint8_t address);
  CMachine(const CMachine&) = delete;
  CMachine& operator=(const CMachine&) = delete;
  ~CMachine() override;

  void OnReceiveProgress(unsigned bytesRemaining) override;
  void OnAnswer(const std::string& answer, const std::string& value) override = 0;
  bool OnPartAnswer(const std::string& line) override = 0;
  void OnTimeout(const std::string& command) override = 0;
  // A time-out whose messages say what came instead of the answer.
  void OnUnreadAnswer(const std::string& command, const std::string& line) override;
  virtual void Start() = 0;
  void OnBinaryData(std::vector<std::uint8_t> data) override;
  void OnError(int code, const std::string& answerLine, const std::string& command) override;
  void OnWarning(int code, const std::string& answerLine, const std::string& command) override;
  // Ends the operation as its OnAbort says, and every operation that reports to it.
  void Abort();
  bool WantsPartAnswers() const override { return wantsPartAnswers_; }
  virtual void OnTick();
  // False while its tick would do nothing, so the pump may rest.
  virtual bool NeedsTick() const { return true; }
  virtual void OnParametersDeleted(CParameters* parameters);
  virtual void Reserved(int argument);

  bool IsStopped() const { return stopped_; }
  void SetAddress(std::uint8_t address) { address_ = address; }
  std::uint8_t GetAddress() const { return address_; }
  void AttachToBus(CControllerBus* bus);
  const std::string& Messages() const { return messages_; }
  const CLifetime& Lifetime() const { return lifetime_; }

protected:
  // What Abort does to this operation; nothing unless a subclass says.
  virtual void OnAbort();
  // An answer the operation cannot take stands as an error reply to its
  // command, and the operation goes on as when that command timed out.
  void RefuseAnswer(const std::string& answerLine, const std::string& command);
  // This operation reports to parent, so the parent's Abort reaches it.
  void ReportTo(CMachine* parent);
  // The same when the answer object is an operation.
  void ReportTo(CParmAnswer* answer);
  CControllerBus* Bus() const { return bus_; }
  void SetWantsPartAnswers(bool on) { wantsPartAnswers_ = on; }
  void SetStopped(bool on) { stopped_ = on; }
  std::string& MessageCollector() { return messages_; }
  // A command line the controller hands back, named as the program wrote it:
  // a message at address 3 says "VM=1135", not "3VM=1135".
  std::string Named(const std::string& commandLine) const;
  // While a time-out came after a line QV could not read: message followed by
  // what the controller said; otherwise message as it is.
  std::string WithUnreadAnswer(const std::string& message) const;
  bool HasUnreadAnswer() const { return !unreadAnswer_.empty(); }

private:
  void Collect(const char* kind, const std::string& answerLine, const std::string& command);

  bool stopped_ = false;
  CControllerBus* bus_;
  bool wantsPartAnswers_ = false;
  std::uint8_t address_;
  std::string messages_;
  std::string unreadAnswer_;  // only while OnTimeout runs for it
  std::string unreadFor_;     // the command it came for
  std::vector<CGuarded<CMachine>> children_;
  bool aborting_ = false;
  CLifetime lifetime_;
};

inline const CLifetime& LifetimeOf(const CMachine* machine) { return machine->Lifetime(); }

// An operation that a window keeps stops, and the window forgets it first;
// nothing when none is kept or it has gone.
template <class Operation>
void AbortKept(CGuarded<Operation>& kept) {
  Operation* operation = kept.get();
  kept.reset();
  if (operation) operation->Abort();
}
