#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/IProgramWriter.h"
#include "machines/CGuarded.h"
#include "machines/CMachine.h"

class CMachineSendProgram;
class IProgramDocument;

// Is the controller's program the document's? KDV2x: read it, send the
// document's, read that back as stored, send the first back and compare
// the listings. TQx3x: send the document's and ask "COMP". A binary
// document: read the controller's binary program and compare the bytes.
class CMachineCompareProgram : public CMachine, public IProgramWriter {
public:
  CMachineCompareProgram(CControllerBus* bus, std::uint8_t address, IProgramDocument* document);

  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string&) override;
  void Start() override;
  void OnAbort() override;
  // The document closes: nothing of it is touched again.
  void DetachDocument() { document_ = nullptr; }
  // A binary get hands over the controller's program.
  void CompareBinary(std::uint32_t size, std::vector<std::uint8_t> data);
  // The send running now answers; KDV2x: the second one puts the former program back.
  ProgramChange ProgramChangeNow() const override;
  ControllerHolds HoldsIfStoppedNow() const override;
  const std::string* FormerProgramAtRisk() const override;

private:
  void GoOn() { OnAnswer("", ""); }
  void Delete() { delete this; }
  // Ends early or late; offers the controller's former program when only this operation holds it.
  void End();
  void OfferFormerProgram(ControllerHolds holds);
  // Which program a stop of the running send leaves, told as this compare's.
  ControllerHolds Through(ControllerHolds sendLeaves) const;
  // Kept when a send stops, for the end that follows.
  void NoteStop();
  void StartGet();
  void StartSend(const std::string& program);
  void AskCompare();
  void CompareAnswered(const std::string& answer);

  // Each waits for the sub-operation or answer it names.
  enum State {
    kGetFormer,
    kAwaitFormer,
    kSendDocument,
    kAwaitDocumentSent,
    kAwaitReadBack,
    kSendFormerBack,
    kAwaitFormerSentBack,
    kAwaitTQx3xSent,
    kAwaitCompareAnswer,
    kGetBinary,
    kAwaitBinary,
  };

  IProgramDocument* document_;
  State state_ = kGetFormer;
  std::string program_;
  std::string firstListing_;
  bool aborted_ = false;
  bool tqx3x_ = false;
  CGuarded<CMachineSendProgram> send_;
  std::optional<ControllerHolds> stoppedWith_;
};
