/*
 * Maps controller requests to KDV2xx command names and gives the family base the values it asks
 * for. Most requests are queued for their requester; those built on QueueOrSingle, and the
 * setters, start an operation of their own when the requester is null. The protected overrides are
 * called by the base while a command is prepared, written and answered.
 */
#pragma once
#include "link/CFamilyController.h"

// Driver of the KDV20, KDV21 and KDV22 servo controllers and their "P"
// models, family "KDV2xx".
class CKdv2xController : public CFamilyController {
public:
  CKdv2xController(std::uint8_t address, bool checksumMode, CControllerBus* bus, CRequester* idle,
                   const std::string& model);

  void ForgetMachine(CRequester* machine) override;
  // A null requester is allowed here: the command then runs as a single operation.
  bool Go(CRequester* requester) override { return QueueOrSingle("GO", requester); }
  bool Reset(CRequester* requester) override { return QueueOrSingle("RESET", requester); }
  std::string EndProgramSign() override { return "ENDP"; }
  bool GetProgram(CRequester* requester) override { return QueueCommand("LIST", requester, "", ""); }
  bool QueryMode(CRequester* requester) override { return QueueCommand("MO", requester, "", ""); }
  bool SetMode(int mode, CRequester* requester) override;
  std::array<std::uint8_t, 3> GetTransferOptions() override { return {1, 1, 1}; }
  bool QueryAutoStart(CRequester* requester) override { return QueueCommand("EP", requester, "", ""); }
  bool SetAutoStart(int on, CRequester* requester) override;
  // The index picks what MS saves: "0" here, "1" and "2" in the family's SaveProgram and
  // SaveRegisters.
  bool SaveSetup(CRequester* requester) override { return QueueCommand("MS", requester, "0", ""); }
  bool QueryProgramStatus(CRequester* requester) override { return QueueCommand("PROGSTAT", requester, "", ""); }
  bool SupportsTuning() override { return true; }
  bool SupportsOptionB() override { return true; }
  std::uint8_t GetPositionMode() override { return 2; }
  bool SetPos(int position, CRequester* requester) override;
  bool SeekZero(CRequester* requester) override;
  bool GetPR(CRequester* requester) override { return QueueCommand("PR", requester, "", ""); }
  void SetAddress(std::uint8_t newAddress) override;
  void OnBinaryData(std::vector<std::uint8_t>) override {}

protected:
  // Goes into the expectations of each command, in program mode too.
  std::uint32_t RearmMs() const override { return 100; }
  bool ProgramModeAllowed() const override;
  // 9600 baud, 8 data bits, parity 0, 1 stop bit: the same settings that BAUD code 6 selects.
  LineSettings ResetSettings() const override { return {9600, 8, 0, 1}; }
  void PrepareInEveryMode(const ControllerCommand& command) override;
  void VerifyChecksum(std::string& line) override;
  bool OnEndOfProgram(const std::string& line) override;
  void AfterWrite(const ControllerCommand& command, const std::string& commandText) override;

private:
  bool QueueByteValue(const std::string& name, int value, CRequester* requester);

  // Not owned. Set when a GO is prepared, cleared when the program's end is reported or the
  // requester is forgotten.
  CRequester* programRunOwner_ = nullptr;
};
