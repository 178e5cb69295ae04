#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QFont>
#include <QString>

#include "app/IDocumentManager.h"
#include "document/IProgramDocument.h"
#include "document/IProgramWriter.h"
#include "machines/CGuarded.h"
#include "machines/CParmAnswer.h"
#include "platform/IQuestions.h"

class CMachine;
class CMachineGetParameters;
class CMainFrame;
class CModelessProgressDlg;
class CParameters;
class CQVView;
class IDocumentSheets;
class IParameterSheet;
class QWidget;

// A program document: the program (the view's text, or a binary program
// the view keeps), the controller's address and family, and the parameter
// set that travels with it. It reads and writes *.qvd files, imports *.txt
// files, runs the document commands and knows every transfer working on it,
// so none outlives it.
class CQVDoc : public IProgramDocument, public CParmAnswer {
public:
  explicit CQVDoc(CMainFrame* frame);
  ~CQVDoc() override;
  CQVDoc(const CQVDoc&) = delete;
  CQVDoc& operator=(const CQVDoc&) = delete;

  // window: the document's frame window, closed to close the document.
  void Attach(CQVView* view, QWidget* window);
  CQVView* GetView() const { return view_; }

  bool OnNewDocument();
  bool OnOpenDocument(const QString& path);
  // False when the write was deferred, cancelled or failed.
  bool OnSaveDocument(const QString& path);
  // True lets a close go on.
  bool SaveModified();
  // The close that the window runs: transfers end, nothing reports here again.
  void OnCloseDocument();
  // A save finished while the window asked: the window closes now.
  bool TakeCloseNow();
  // Save and Save As; false when nothing was written now.
  bool DoSave(bool askPath);

  void SetTitle(const QString& title);
  QString GetTitle() const { return title_; }
  void SetModifiedFlag(bool modified);
  bool IsModified() const { return modified_; }
  const QString& GetPathName() const { return pathName_; }

  // The controller at address, where the transfer goes; without one, the document's own.
  bool CheckControllerFamily(std::uint8_t address);
  bool CheckControllerFamily() { return CheckControllerFamily(address_); }
  void SetAddress(std::uint8_t address);
  std::uint8_t GetAddress() const { return address_; }
  std::string GetFamilyName() const;
  static std::string GetTypeName(std::int32_t code);
  std::int32_t GetTypeCode() const { return typeCode_; }
  void ChangeControllerType(const std::string& family);
  CParameters* Parameters() const { return set_.get(); }
  QFont GetPrintFont() const;
  bool WriteDocumentFile();
  // The *.qvd bytes of the document as it stands.
  std::string Serialize();

  void OnCommand(int id);
  IDocumentManager::CommandState QueryCommand(int id);
  bool HasTransfers() const;
  // Silently: the document goes and nothing reports to it again.
  void AbortTransfers();
  // A close while this document's program goes to the controller asks first,
  // and waits while a binary program's bytes go in or the controller stores
  // it; false: the close stops here.
  bool AskToStopTransfers();
  static platform::Answer AskToStop();
  platform::Answer AskToWaitForTheStore();
  // Stops them and says which program each leaves in the controller,
  // offering a former program that only a stopped compare still has.
  void StopTransfers();

  // IProgramDocument
  IProgramView* View() override;
  std::unique_ptr<CParameters> CopyParameters() override;
  void ShowCompareResult(const std::string& controllerProgram, const std::string& documentProgram) override;
  void OnTransferEnded() override {}
  void OpenControllerListing(const std::string& listing) override;
  bool CloseWaits() const override { return closeWaits_; }
  void GoOnClosing() override;

  // CParmAnswer: the retrieval of a save.
  void OnDone() override;
  void OnProgress(unsigned done) override;
  void AddStep() override { ++expected_; }
  void OnFailed() override;

  // The save-as dialog; tests answer it. Empty: cancelled.
  using PathAsker = std::function<QString(QWidget* parent, const QString& proposed)>;
  static void SetSavePathAsker(PathAsker asker);
  // "&Parms" opens the sheets this maker makes; without one it rests.
  static void SetSheetMaker(IDocumentSheets* maker);
  bool HasSheet() const { return static_cast<bool>(sheet_); }
  // Where a listing offered by a compare goes; the document manager opens it.
  using ListingOpener = std::function<void(const std::string& listing)>;
  void SetListingOpener(ListingOpener opener) { listingOpener_ = std::move(opener); }
  // Whether another window holds the file at a canonical path; the document manager knows.
  using HeldElsewhere = std::function<bool(const QString& canonical)>;
  void SetHeldElsewhere(HeldElsewhere held) { heldElsewhere_ = std::move(held); }

private:
  void RefreshTitle();
  bool ReadDocument(const std::string& bytes);
  void SetUpAsNew();
  bool ImportText(const std::string& bytes);
  void TakeCurrentFamily();
  void ParseIntoView();
  bool SaveAfterFamilyCheck();
  bool GetSetupAndSave();
  bool EndUnwritten();
  // A save onto a file another window holds is refused, or each would overwrite the other.
  bool RefuseHeldElsewhere(const QString& path);
  // A save that waits for its parameters ends unwritten; false when none waits.
  bool StopSaveRead();
  // The path a save writes to: the document's own *.qvd, else the user's choice ("" for Cancel).
  QString PathToSave(bool askPath);
  CModelessProgressDlg* OpenProgress(const char* message);
  void ReportFamilyMismatch();
  void Track(CMachine* transfer, std::function<void()> detach, const IProgramWriter* writer = nullptr);
  ProgramChange ProgramChangeNow() const;
  unsigned SecondsOfBytesLeft() const;
  void Send();
  void WriteBackup();
  void GetProgram();
  void Compare();
  void GotoLine();
  void ToggleSheet();
  void CloseSheet();

  CMainFrame* frame_;
  CQVView* view_ = nullptr;
  QWidget* window_ = nullptr;
  QString pathName_;
  QString savePath_;
  std::int32_t typeCode_ = 3;
  std::uint8_t address_ = 0;
  std::unique_ptr<CParameters> set_;
  CGuarded<IParameterSheet> sheet_;  // deletes itself once its window is gone
  QString title_;
  bool modified_ = false;
  unsigned expected_ = 0;
  CGuarded<CMachineGetParameters> retrieval_;
  // Set by a close that asked for a save; cleared whenever a save ends.
  bool closePending_ = false;
  bool closeNow_ = false;
  bool inSaveModified_ = false;
  // A close waits for the controller to store a program: its send goes on with it.
  bool closeWaits_ = false;
  struct Transfer {
    CGuarded<CMachine> machine;
    std::function<void()> detach;
    const IProgramWriter* writer;  // while machine lives
  };
  std::vector<Transfer> transfers_;
  ListingOpener listingOpener_;
  HeldElsewhere heldElsewhere_;
};
