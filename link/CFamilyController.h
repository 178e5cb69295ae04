#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "link/CController.h"

// What the KDV2x and TQx3x drivers share: reply expectations from the
// command list, program mode, and the commands that change the line
// itself (baud rate and format, reset, checksum mode, bus address), whose
// effects wait for the next ordinary reply line.
class CFamilyController : public CController {
public:
  struct LineSettings {
    int baud;
    std::uint8_t dataBits;
    std::uint8_t parity;
    std::uint8_t stopBits;
  };

  CFamilyController(std::uint8_t address, bool checksumMode, CControllerBus* bus, CRequester* idle,
                    const std::string& model);

  bool SetChecksumMode(bool on, CRequester* requester) override;
  bool Halt(CRequester* requester) override;
  std::string GetHaltName() override { return "Halt"; }
  bool QueryLine(CRequester* requester) override { return QueueCommand("LINE", requester, "", ""); }
  bool EnterProgramMode(CRequester* requester) override;
  bool SaveProgram(CRequester* requester) override { return QueueCommand("MS", requester, "1", ""); }
  bool SaveRegisters(CRequester* requester) override { return QueueCommand("MS", requester, "2", ""); }
  bool ExitProgramMode(CRequester* requester) override { return QueueCommand("EXIT", requester, "", ""); }
  bool SupportsChecksum() override { return true; }
  bool SupportsHalt() override { return true; }
  bool SupportsParameterSetup() override { return true; }
  bool SupportsOptionA() override { return true; }
  bool SendNext() override { return SendNextShared(); }
  bool QueueCommand(const std::string& command, CRequester* owner, const std::string& index,
                    const std::string& value) override;
  bool OnLine(const std::string& line) override { return OnLineShared(line); }
  void OnTimeout() override;
  bool MayAnswerInFormerSettings() const override;

  bool InProgramMode() const { return programMode_; }

  // The line settings a "BAUD" value selects; none for "5" and unknown codes.
  static std::optional<LineSettings> BaudSettings(const std::string& value);

protected:
  virtual std::uint32_t RearmMs() const = 0;
  virtual bool ProgramModeAllowed() const = 0;
  virtual LineSettings ResetSettings() const = 0;
  // Rules a family adds outside program mode, and in every mode.
  virtual void PrepareOutsideProgramMode(const ControllerCommand& command, CommandExpectations& expect);
  virtual void PrepareInEveryMode(const ControllerCommand& command);
  // Checksum check with the probe for the controller's mode after MR, SD or ##.
  void ProbeChecksumForm(const std::string& line);

  bool PrepareCommand(ControllerCommand& command, CommandExpectations& expect) override;
  void RunPendingActions(const std::string& line) override;
  void OnErrorReply() override;

  // Single commands for which nobody waits go through their own operation.
  bool SingleCommand(const std::string& text, bool inPositionMode = false);
  bool QueueOrSingle(const std::string& command, CRequester* requester, const std::string& value = "");
  void ApplyPendingSettings();
  // After every write: the pending line settings take effect now when the
  // command written is the one that switches at once.
  void SwitchLineOnWrite(bool now);
  void RequestRescan(bool afterReset, bool addressZero);

  std::optional<LineSettings> pendingSettings_;
  // The settings are carried out at the command's time-out too: a re-scan follows them, and a
  // controller that switched before it answered is found where it went.
  bool settingsAtTimeout_ = false;
  bool rescanRequest_ = false;
  bool checksumSwitchPending_ = false;
  bool addressChangePending_ = false;
  std::uint8_t newAddress_ = 0;
  bool probeArmed_ = false;
  bool programMode_ = false;

private:
  bool switchedOnWrite_ = false;
};
