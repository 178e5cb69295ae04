#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/AnswerRule.h"
#include "link/CommandExpectations.h"
#include "link/ControllerCommand.h"

class CControllerBus;
class CParameters;
class CRequester;

// Driver of one controller on the line: its queue, its lock, and the one
// command outstanding on it. The families derive from it.
class CController {
public:
  CController(std::uint8_t address, bool checksumMode, CControllerBus* bus, CRequester* idle,
              const std::string& model);
  CController(const CController&) = delete;
  CController& operator=(const CController&) = delete;
  virtual ~CController();

  virtual void OnReceiveProgress(int bytesRemaining);
  virtual bool IsTimedOut(std::uint64_t now);
  virtual void OnTimeout();
  virtual void ForgetMachine(CRequester* machine);
  virtual bool SetChecksumMode(bool on, CRequester* requester) = 0;
  virtual bool Halt(CRequester* requester) = 0;
  virtual std::string GetHaltName() = 0;
  virtual bool Go(CRequester* requester) = 0;
  virtual bool Reset(CRequester* requester) = 0;
  virtual std::string EndProgramSign() = 0;
  virtual bool GetProgram(CRequester* requester) = 0;
  virtual bool QueryLine(CRequester* requester) = 0;
  virtual bool QueryMode(CRequester* requester) = 0;
  virtual bool SetMode(int mode, CRequester* requester) = 0;
  virtual bool EnterProgramMode(CRequester* requester) = 0;
  // X registers, user registers, parameter setup
  virtual std::array<std::uint8_t, 3> GetTransferOptions() = 0;
  virtual bool QueryAutoStart(CRequester* requester) = 0;
  virtual bool SetAutoStart(int on, CRequester* requester) = 0;
  virtual bool SaveSetup(CRequester* requester) = 0;
  virtual bool SaveProgram(CRequester* requester) = 0;
  virtual bool SaveRegisters(CRequester* requester) = 0;
  virtual bool ExitProgramMode(CRequester* requester) = 0;
  virtual bool QueryProgramStatus(CRequester* requester) = 0;
  virtual bool SupportsChecksum() = 0;
  virtual bool SupportsHalt() = 0;
  virtual bool SupportsParameterSetup() = 0;
  virtual bool SupportsOptionA() = 0;
  virtual bool SupportsTuning() = 0;
  virtual bool SupportsOptionB() = 0;
  virtual std::uint8_t GetPositionMode() = 0;
  virtual bool SetPos(int position, CRequester* requester) = 0;
  virtual bool SeekZero(CRequester* requester) = 0;
  virtual bool GetPR(CRequester* requester) = 0;
  virtual void SetAddress(std::uint8_t newAddress) = 0;
  virtual bool SendNext() = 0;
  virtual bool QueueCommand(const std::string& command, CRequester* owner, const std::string& index,
                            const std::string& value) = 0;
  virtual bool OnLine(const std::string& line) = 0;
  virtual void OnBinaryData(std::vector<std::uint8_t> data) = 0;
  virtual void AppendQueue(CommandQueue commands);
  // The outstanding command switched the line as it went out: its answer may
  // still come in the settings before, and is no sign to switch back.
  virtual bool MayAnswerInFormerSettings() const { return false; }

  bool Lock(CRequester* machine);
  bool IsLockedAgainst(CRequester* machine) const { return locked_ && machine != lockOwner_; }
  bool Unlock(CRequester* machine);
  void StartDelay(std::uint32_t ms);
  bool DelayExpired();
  bool IsDelaying() const { return delayArmed_; }
  std::uint8_t GetAddress() const { return address_; }
  const std::string& GetModel() const { return model_; }
  const std::string& GetFamily() const { return family_; }
  bool GetChecksumMode() const;
  std::string BuildCommandText(const std::string& command, const std::string& index,
                               const std::string& value) const;
  // The command line without its checksum: how operations name the command.
  std::string WrittenCommandText(const std::string& command, const std::string& index,
                                 const std::string& value) const;
  static void AppendChecksum(std::string& line);
  bool QueueIntCommand(const std::string& command, int value, CRequester* owner);
  CommandQueue TakeQueue();
  std::unique_ptr<CParameters> CopyCommandList() const;
  void CheckDetections();

  // The outstanding command collects lines until its deadline and has some, or
  // hands them on as part answers: its deadline ends it answered, not late.
  // OnTimeout ends it by this rule too.
  bool EndsAnsweredAtDeadline() const;
  // Its command awaits its end, until its deadline. The line state holds the line for the same
  // command a little longer: until the bus has handed the answer on.
  bool HasOutstandingCommand() const { return deadline_.has_value(); }
  std::size_t QueuedCount() const { return queue_.size(); }
  // A command waits, is outstanding or is followed by its delay.
  bool HasPendingWork() const { return !queue_.empty() || deadline_.has_value() || delayArmed_; }

protected:
  // The shared shapes the families build their queue, send and line
  // handling from.
  bool QueueShared(const std::string& command, CRequester* owner, const std::string& index,
                   const std::string& value);
  bool SendNextShared();
  bool OnLineShared(std::string line);

  // The family decides whether a queued command goes out now and fills in
  // what ends its answer; false drops it silently.
  virtual bool PrepareCommand(ControllerCommand& command, CommandExpectations& expect) = 0;
  // A line that ends a program run; true when the family took it.
  virtual bool OnEndOfProgram(const std::string& line);
  // Actions a family has waiting for the next answer line.
  virtual void RunPendingActions(const std::string& line);
  // Checks and strips a received line's checksum; the base does so in checksum mode.
  virtual void VerifyChecksum(std::string& line);
  // An error or warning reply arrived for the current command.
  virtual void OnErrorReply();
  // The command line is built; the family may still set what it brings back.
  virtual void BeforeWrite(const ControllerCommand& command, CommandExpectations& expect);
  // The command line has been written.
  virtual void AfterWrite(const ControllerCommand& command, const std::string& commandText);

  // Checks the two digits before the final CR against startSum plus the
  // line's bytes; strips them, or rewrites the line with the mismatch text.
  static bool CheckLineChecksum(std::string& line, unsigned startSum = 0);
  // The idle operation takes over a command whose requester has gone.
  CRequester* RequesterOrIdle();
  // Makes text the outstanding command with these expectations; written is
  // the same line without its checksum.
  void BeginCommand(const std::string& text, const std::string& written, const CommandExpectations& expect,
                    CRequester* requester);
  void ClearDeadline() { deadline_.reset(); }
  bool HasDeadline() const { return deadline_.has_value(); }
  CommandQueue& Queue() { return queue_; }
  bool ChecksumField() const { return checksumMode_; }

  void SetFamily(const std::string& family) { family_ = family; }
  void SetModel(const std::string& model) { model_ = model; }
  void SetAddressField(std::uint8_t address) { address_ = address; }
  void SetChecksumField(bool on) { checksumMode_ = on; }
  void RequestStatusRefresh() { refreshStatus_ = true; }
  void ClearStatusRefresh() { refreshStatus_ = false; }
  void SetCommandList(std::unique_ptr<CParameters> list);
  CParameters* CommandList() const { return commandList_.get(); }
  CControllerBus* Bus() const { return bus_; }
  CRequester* Idle() const { return idle_; }
  CRequester* Requester() const { return requester_; }
  const std::string& CommandText() const { return commandText_; }

private:
  // No awaited text and no line count: whatever comes until the deadline is the answer.
  bool CollectsUntilDeadline() const;
  bool HandleErrorLine(std::string& line, CRequester* requester);
  bool Complete(const std::string& line, CRequester* requester);
  void ClearCurrent();
  CRequester* Target(CRequester* requester) const { return requester ? requester : idle_; }

  CRequester* lockOwner_ = nullptr;
  CommandQueue queue_;
  CRequester* requester_ = nullptr;
  std::string awaitedText_;
  std::optional<std::uint64_t> deadline_;
  std::uint32_t rearmMs_ = 100;
  std::uint8_t replyLines_ = 0;
  bool partAnswers_ = false;
  bool refreshStatus_ = false;
  std::string commandText_;
  std::string writtenText_;
  AnswerRule answerRule_ = AnswerRule::AnyLine();
  std::string unreadAnswer_;  // the last line naming nothing refused as the outstanding command's answer
  std::uint8_t address_;
  CControllerBus* bus_;
  bool checksumMode_;
  bool locked_ = false;
  CRequester* idle_;
  bool delayArmed_ = false;
  std::uint64_t delayDeadline_ = 0;
  std::string collected_;
  std::string model_;
  std::string family_;
  std::unique_ptr<CParameters> commandList_;
};
