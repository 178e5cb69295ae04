#pragma once
#include "link/CFamilyController.h"

// Driver of the TQN30/TQN31 (family "TQN3x") and TQW35A/B/Q (family
// "TQW35x") controllers, with their counted binary upload and the
// single-byte program download.
class CTQx3xController : public CFamilyController {
public:
  // The largest program image an upload may announce.
  static constexpr int kMaxUploadBytes = 64 * 1024;
  // With no line from the controller, a download ends this long after its last byte.
  static constexpr std::uint64_t kDownloadQuietMs = 10000;

  CTQx3xController(std::uint8_t address, bool checksumMode, CControllerBus* bus, CRequester* idle,
                   const std::string& model);

  void OnReceiveProgress(int bytesRemaining) override;
  void ForgetMachine(CRequester* machine) override;
  bool IsTimedOut(std::uint64_t now) override;
  bool Go(CRequester* requester) override { return QueueCommand("GO", requester, "", ""); }
  bool Reset(CRequester* requester) override { return QueueCommand("RESET", requester, "", ""); }
  std::string EndProgramSign() override;
  bool GetProgram(CRequester* requester) override;
  bool QueryMode(CRequester*) override { return false; }
  bool SetMode(int, CRequester*) override { return false; }
  std::array<std::uint8_t, 3> GetTransferOptions() override { return {0, 1, 0}; }
  bool QueryAutoStart(CRequester* requester) override { return QueueCommand("MR", requester, "1", ""); }
  bool SetAutoStart(int on, CRequester* requester) override;
  bool SaveSetup(CRequester* requester) override;
  bool QueryProgramStatus(CRequester* requester) override { return QueueCommand("", requester, "", ""); }
  bool SupportsTuning() override { return false; }
  bool SupportsOptionB() override { return false; }
  std::uint8_t GetPositionMode() override { return 0; }
  bool SetPos(int, CRequester*) override;
  bool SeekZero(CRequester*) override;
  bool GetPR(CRequester*) override;
  void SetAddress(std::uint8_t) override;
  bool QueueCommand(const std::string& command, CRequester* owner, const std::string& index,
                    const std::string& value) override;
  void OnBinaryData(std::vector<std::uint8_t> data) override;

  // Its download's bytes go out one at a time, unframed.
  bool InSingleByteMode() const;

protected:
  std::uint32_t RearmMs() const override { return 200; }
  bool ProgramModeAllowed() const override { return true; }
  LineSettings ResetSettings() const override { return {9600, 7, 1, 1}; }
  void PrepareOutsideProgramMode(const ControllerCommand& command, CommandExpectations& expect) override;
  void PrepareInEveryMode(const ControllerCommand& command) override;
  void VerifyChecksum(std::string& line) override;
  void BeforeWrite(const ControllerCommand& command, CommandExpectations& expect) override;
  void AfterWrite(const ControllerCommand& command, const std::string& commandText) override;

private:
  // The line awaits the answer to this driver's download.
  bool AwaitsDownload() const;
  // The download awaits its answer on a line, or for an operation, that has gone: none can come.
  bool DownloadCut() const;
  // This driver's upload lost its block with the line or its opening: no answer can come.
  bool UploadCut() const;

  bool uploading_ = false;  // the command written last asked for a block
  int binaryCount_ = 0;  // announced by "RX32"; a download hands it to the line
  bool singleBytePending_ = false;
  std::uint16_t binarySum_ = 0;
};
