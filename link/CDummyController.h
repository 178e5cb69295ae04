/*
 * Turns down controller requests at an address without a driver: the motion, program, setup and
 * query overrides return false and queue nothing, and the Supports functions say no. Commands
 * given as text go through QueueCommand and AppendQueue instead, and received lines come in
 * through OnLine. Detection keeps its progress in state_, with separate flags for a pending
 * restart and a pending hand-over.
 */
#pragma once
#include "link/CController.h"

// Stands at a bus address that no driver holds: keeps the commands sent
// there, probes the address, and lets the bus make the proper driver when
// a controller answers with its identification.
class CDummyController : public CController {
public:
  // Commands kept for the driver that takes the address over.
  std::size_t SavedCount() const { return saved_.size(); }
  // Takes no checksum mode and no model, which the family drivers' constructors do ask for.
  CDummyController(std::uint8_t address, CControllerBus* bus, CRequester* idle);
  ~CDummyController() override;

  void OnTimeout() override;
  void ForgetMachine(CRequester* machine) override;
  // False tells the caller that nothing was queued, so the requester must not wait for a reply.
  // The requests below answer the same way.
  bool SetChecksumMode(bool, CRequester*) override { return false; }
  bool Halt(CRequester*) override { return false; }
  std::string GetHaltName() override { return "Dummy"; }
  bool Go(CRequester*) override { return false; }
  bool Reset(CRequester*) override { return false; }
  std::string EndProgramSign() override { return ""; }
  bool GetProgram(CRequester*) override { return false; }
  bool QueryLine(CRequester*) override { return false; }
  bool QueryMode(CRequester*) override { return false; }
  bool SetMode(int, CRequester*) override { return false; }
  bool EnterProgramMode(CRequester*) override { return false; }
  std::array<std::uint8_t, 3> GetTransferOptions() override { return {0, 0, 0}; }
  bool QueryAutoStart(CRequester*) override { return false; }
  bool SetAutoStart(int, CRequester*) override { return false; }
  bool SaveSetup(CRequester*) override { return false; }
  bool SaveProgram(CRequester*) override { return false; }
  bool SaveRegisters(CRequester*) override { return false; }
  bool ExitProgramMode(CRequester*) override { return false; }
  bool QueryProgramStatus(CRequester*) override { return false; }
  bool SupportsChecksum() override { return false; }
  bool SupportsHalt() override { return false; }
  bool SupportsParameterSetup() override { return false; }
  bool SupportsOptionA() override { return false; }
  bool SupportsTuning() override { return false; }
  bool SupportsOptionB() override { return false; }
  std::uint8_t GetPositionMode() override { return 0; }
  bool SetPos(int, CRequester*) override { return false; }
  bool SeekZero(CRequester*) override { return false; }
  bool GetPR(CRequester*) override { return false; }
  // Changes the address held here and asks for no command to be sent; the KDV2xx driver sends ADDR
  // to the controller instead.
  void SetAddress(std::uint8_t newAddress) override { SetAddressField(newAddress); }
  bool SendNext() override;
  bool QueueCommand(const std::string& command, CRequester* owner, const std::string& index,
                    const std::string& value) override;
  bool OnLine(const std::string& line) override;
  void OnBinaryData(std::vector<std::uint8_t>) override {}
  void AppendQueue(CommandQueue commands) override;

  void QueueProbe(const std::string& text);
  void RestartDetection();
  void PrepareHandOver();
  int DetectionState() const { return state_; }

protected:
  // Leaves the expectations as the caller filled them, as no command list is consulted here, and
  // lets the command go out.
  bool PrepareCommand(ControllerCommand&, CommandExpectations&) override { return true; }

private:
  std::string Prefix() const;
  void DetectionStep(const std::string& line);
  void LeaveForIdentifiedDriver();
  void GiveUp();
  void TellListener(const std::string& text);

  // Step of the detection, 0 at the start; DetectionState() hands it out unchanged.
  int state_ = 0;
  bool restartPending_ = false;
  bool handOverPending_ = false;
  CommandQueue saved_;
  // A plain pointer that is not owned here; null means nobody listens.
  CRequester* listener_ = nullptr;
};
