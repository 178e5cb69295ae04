#pragma once
#include <memory>
#include <string>

class CParameters;
class IProgramView;

// What the program transfers need of the program document; the document
// implements it, tests record the calls.
class IProgramDocument {
public:
  virtual ~IProgramDocument() = default;
  virtual IProgramView* View() = 0;
  // A copy of the document's parameter set; null when it holds none.
  virtual std::unique_ptr<CParameters> CopyParameters() = 0;
  // Shows whether the two programs are the same, the first different line selected.
  virtual void ShowCompareResult(const std::string& controllerProgram, const std::string& documentProgram) = 0;
  // The running get has ended; the document forgets it.
  virtual void OnTransferEnded() = 0;
  // A controller's listing to keep in a new document of its own.
  virtual void OpenControllerListing(const std::string& listing) = 0;
  // A close waits while the controller stores the program the document sent.
  virtual bool CloseWaits() const = 0;
  // The send it waited for has ended: the close goes on.
  virtual void GoOnClosing() = 0;
};
