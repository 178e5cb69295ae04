#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machines/CMachine.h"

class IProgramDocument;

// Is the controller's program the document's? KDV2x: read it, send the
// document's, read that back as stored, send the first back and compare
// the listings. TQx3x: send the document's and ask "COMP". A binary
// document: read the controller's binary program and compare the bytes.
class CMachineCompareProgram : public CMachine {
public:
  CMachineCompareProgram(CControllerBus* bus, std::uint8_t address, IProgramDocument* document);

  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string&) override { End(); }
  void Start() override;
  void OnAbort() override { aborted_ = true; }
  // The document closes: nothing of it is touched again.
  void DetachDocument() { document_ = nullptr; }
  // A binary get hands over the controller's program.
  void CompareBinary(std::uint32_t size, std::vector<std::uint8_t> data);

private:
  void GoOn() { OnAnswer("", ""); }
  void Delete() { delete this; }
  // Ends early or late; offers the controller's former program when only this operation holds it.
  void End();
  void OfferFormerProgram();
  void StartGet();
  void StartSend(const std::string& program);
  void AskCompare();
  void CompareAnswered(const std::string& answer);

  IProgramDocument* document_;
  int state_ = 0;
  std::string program_;
  std::string firstListing_;
  bool aborted_ = false;
  bool tqx3x_ = false;
};
