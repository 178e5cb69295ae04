#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "link/CPortScan.h"
#include "link/CSerialPortSink.h"
#include "link/ControllerCommand.h"
#include "link/ControllerInfo.h"

class CController;
class CFrameServices;
class CLineState;
class CMachineList;
class COperationStarter;
class CParameters;
class CRequester;
class CSerialPort;

// The one object through which everything talks to controllers: owns the
// port and one driver per bus address, routes received lines, and lets the
// controllers send in turn with one command outstanding on the line.
class CControllerBus : public CSerialPortSink {
public:
  CControllerBus(CRequester* idle, CFrameServices* frame, CMachineList* machines, int startPort);
  CControllerBus(const CControllerBus&) = delete;
  CControllerBus& operator=(const CControllerBus&) = delete;
  ~CControllerBus() override;

  // Port
  void PollPort();
  // Says a line lost meanwhile, without reading it.
  bool CheckLine();
  bool GetPortSettings(std::uint8_t& port, int& baud, std::uint8_t& parity, std::uint8_t& stopBits,
                       std::uint8_t& dataBits) const;
  bool ChangePortSettings(std::uint8_t port, int baud, std::uint8_t parity, std::uint8_t stopBits,
                          std::uint8_t dataBits);
  void ToggleLineFormat();
  void ClosePort();
  std::uint8_t GetPortNumber() const;
  void Log(const std::string& text);
  void LogPortFree(const std::string& text);
  CSerialPort* Port() const { return port_.get(); }
  // The port's opening the line is in, 0 while it is closed: see CSerialPort::Session.
  std::uint64_t LineSession() const;
  bool IsLineStill(std::uint64_t session) const { return session != 0 && LineSession() == session; }

  // Receiving and scheduling
  void OnLine(const std::string& line) override;
  void OnEarlierLine(const std::string& line) override;
  void OnBinaryData(std::vector<std::uint8_t> data) override;
  void OnReceiveProgress(int bytesRemaining) override;
  // Raw program bytes go out one at a time, unframed.
  bool IsBinaryMode() const;
  bool MainWindowExists() override;
  bool PumpOneMessage() override;
  void CheckTimeouts(std::uint64_t now);
  void WakeScheduler();
  void ScheduleNext();
  void SendRaw(const std::string& text, const std::string& endSign, int binaryCount);
  void SendByte(char value, const std::string& endSign);
  // Not only a command outstanding: also true while, after a time-out, the
  // line is let fall quiet before the next command (the settle wait). Either
  // way the scheduler writes nothing yet.
  bool IsBusy() const;
  // Whose bytes are on the line: the one state every end of a transfer resets.
  CLineState& Line();
  const CLineState& Line() const;
  // Nothing to send, await or time: the pump may rest until the port has data.
  bool IsQuiet() const;

  // Controllers and commands
  bool SendCommand(std::uint8_t address, const std::string& text, CRequester* requester);
  bool QueueByte(std::uint8_t address, char value, CRequester* requester);
  static void ParseCommandText(std::uint8_t& address, std::string& text, std::string& index, std::string& value);
  CController* FindController(std::uint8_t address) const;
  bool HasController(int address = -1) const;
  std::vector<ControllerInfo> GetControllerList() const;
  void DeleteControllers();
  // Every command, lock and role the operation has, wherever it is kept, is dropped without a call.
  void ForgetMachine(CRequester* machine);
  // Unlocks every controller whose lock the operation holds.
  void ReleaseLocks(CRequester* machine);
  bool ChangeAddress(std::uint8_t from, std::uint8_t to);
  std::unique_ptr<CParameters> CreateCommandList(const std::string& family, std::uint8_t address);
  CMachineList* GetMachineList() const { return machines_; }
  void SetOperationStarter(COperationStarter* starter) { starter_ = starter; }
  COperationStarter* GetOperationStarter() const { return starter_; }
  void UpdateStatus();
  // Adds a driver the scan or the hand-over made; it joins at the head.
  void AddController(std::unique_ptr<CController> controller);

  // The scan
  bool IsScanning() const { return scan_.State() != 0; }
  int ScanState() const { return scan_.State(); }
  // afterReset: the controllers were reset; addressZero: a single controller at address 0.
  void RequestRescan(bool afterReset, bool addressZero);
  bool IsRescanPending() const { return rescanPending_; }
  bool RescanAfterReset() const { return rescanAfterReset_; }
  bool RescanAddressZero() const { return rescanAddressZero_; }
  void ScanStep(const std::string& reply) { scan_.Step(reply); }
  void CheckScanTimeout(std::uint64_t now) { scan_.CheckTimeout(now); }
  void ShowStatusText(const std::string& text);

  // What the scan and the placeholders need of the bus.
  CRequester* IdleOperation() const { return idle_; }
  bool HasAnyController() const { return !controllers_.empty(); }
  void MakeFirstControllerCurrent();
  void SetIdle();
  // Reopens on port with the baud rate kept and one stop bit.
  bool ReopenPort(std::uint8_t port, std::uint8_t parity, std::uint8_t dataBits);
  // Hands commands saved at a scan back to their address.
  void ReplayQueue(std::uint8_t address, CommandQueue queue);
  // The family's driver for a model; null for a model it does not know.
  std::unique_ptr<CController> NewDriver(const std::string& model, std::uint8_t address, bool checksum);

  // Placeholders and the hand-over to a driver.
  void CreateDriver(std::uint8_t address, bool checksumMode, const std::string& reply, CommandQueue queue);
  std::unique_ptr<CController> RemoveController(CController* controller);
  CController* FindIdentified(std::uint8_t address) const;
  // Moves queue to the identified driver at address; false (queue kept) when none.
  bool AppendQueue(std::uint8_t address, CommandQueue& queue);
  void DropQueue(CommandQueue queue);
  // A driver taken out of the list is going; forgetting no longer looks at it.
  void ControllerGone(CController* controller);
  void CheckDetections();

  // Per-address operations; an address without a controller answers as the
  // last column of the operations table says.
  bool Halt(std::uint8_t address, CRequester* m);
  std::string GetHaltName(std::uint8_t address);
  bool Go(std::uint8_t address, CRequester* m);
  bool Reset(std::uint8_t address, CRequester* m);
  std::string EndProgramSign(std::uint8_t address);
  bool GetProgram(std::uint8_t address, CRequester* m);
  bool QueryLine(std::uint8_t address, CRequester* m);
  bool Lock(std::uint8_t address, CRequester* m);
  bool Unlock(std::uint8_t address, CRequester* m);
  bool SetChecksumMode(std::uint8_t address, bool on, CRequester* m);
  bool QueryMode(std::uint8_t address, CRequester* m);
  bool SetMode(std::uint8_t address, int mode, CRequester* m);
  bool EnterProgramMode(std::uint8_t address, CRequester* m);
  std::array<std::uint8_t, 3> GetTransferOptions(std::uint8_t address);
  bool QueryAutoStart(std::uint8_t address, CRequester* m);
  bool SetAutoStart(std::uint8_t address, int on, CRequester* m);
  bool SaveSetup(std::uint8_t address, CRequester* m);
  bool SaveProgram(std::uint8_t address, CRequester* m);
  bool SaveRegisters(std::uint8_t address, CRequester* m);
  bool ExitProgramMode(std::uint8_t address, CRequester* m);
  bool QueryProgramStatus(std::uint8_t address, CRequester* m);
  std::unique_ptr<CParameters> CopyCommandList(std::uint8_t address);
  bool SupportsChecksum(std::uint8_t address);
  bool SupportsHalt(std::uint8_t address);
  bool SupportsParameterSetup(std::uint8_t address);
  bool SupportsTuning(std::uint8_t address);
  std::uint8_t GetPositionMode(std::uint8_t address);
  bool SetPos(std::uint8_t address, int position, CRequester* m);
  bool GetPR(std::uint8_t address, CRequester* m);
  std::string GetModel(std::uint8_t address);
  std::string GetFamily(std::uint8_t address);
  bool GetChecksumMode(std::uint8_t address);

private:
  using ControllerList = std::list<std::unique_ptr<CController>>;

  // From the start port up to COM8, then on from COM1.
  static std::vector<std::uint8_t> PortOrder(std::uint8_t start);
  bool OpenFirstPort();
  void StartRescan();
  std::unique_ptr<CController> CreatePlaceholder(std::uint8_t address);
  CController* FindOrPlace(std::uint8_t address);
  std::string ReadAnswerLine(const std::string& received);
  bool TrySend(ControllerList::iterator from, ControllerList::iterator to, bool& delaying);
  // Ends the first late command; the next waits until the line falls quiet.
  void EndLateCommand(CController& late);
  // Ends the settle wait once the port says the line fell quiet; true while it lasts.
  bool StillSettling(std::uint64_t now);
  // Hands the records to visit one by one; forgetting an operation meanwhile
  // still removes its records from those not yet visited.
  void WalkQueue(CommandQueue& queue, const std::function<void(const ControllerCommand&)>& visit);

  CController* current_ = nullptr;
  ControllerList controllers_;
  std::vector<CController*> detached_;  // out of the list but not yet destroyed
  std::vector<CommandQueue*> walking_;
  std::unique_ptr<CSerialPort> port_;
  CRequester* idle_;
  CFrameServices* frame_;
  CPortScan scan_{*this};
  std::uint8_t startPort_;
  bool rescanPending_ = false;
  bool rescanAfterReset_ = false;
  bool rescanAddressZero_ = false;
  COperationStarter* starter_ = nullptr;
  CMachineList* machines_;
  bool destroying_ = false;
  std::string firstFailure_;  // why the start port would not open
};
