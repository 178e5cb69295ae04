#pragma once
#include <set>
#include <string>
#include <utility>

#include <QWidget>

#include "machines/CGuarded.h"
#include "machines/CParmAnswer.h"
#include "setup/windows/IKDV20Page.h"

class CMachineGetParameters;
class CMachineParameterPoll;
class COnlineEdit;
class CParameter;

// What every KDV20 page does alike: its read of one command-list page, the
// read flag, the progress slot, and refilling its controls once the values
// are in, and the live poll of a page that has one. A page says which page,
// slot and poll tag it is and fills its controls.
class CKDV20PageBase : public QWidget, public IKDV20Page, public CParmAnswer {
  Q_OBJECT
public:
  // pollTag: the command list's tag of the values polled live while online and shown; 0 for none.
  CKDV20PageBase(int slot, int commandPage, std::string title, int pollTag = 0, QWidget* parent = nullptr);
  ~CKDV20PageBase() override;

  // IKDV20Page
  void AttachParameters(CParameters* set, IKDV20Sheet* sheet) override;
  void SetOnline(bool online) override;
  void Refresh(bool skipProgramCheck) override;
  void MarkUnread() override {
    read_ = false;
    shownUnread_ = false;
  }
  bool IsRead() const override { return read_; }
  std::string GetTitle() const override { return title_; }
  void Detach() override;

  // CParmAnswer: the page's own read.
  void OnDone() override;
  void OnProgress(unsigned done) override;
  void AddStep() override { ++expected_; }
  void OnFailed() override;
  // A value the controller did not give stays marked so until one comes.
  void OnNotReceived(CParameter* parameter, int index) override;
  // Whether the controller gave this value since the page's last read began;
  // index 0 for a parameter that is not indexed.
  bool Received(const CParameter& parameter, int index = 0) const;

  bool IsActive() const { return active_; }
  // Whether user input counts now: once the page is read, and after a failed
  // read too, which leaves the page unread but shows what the set holds.
  bool TakesInput() const { return read_ || shownUnread_; }
  bool IsOnline() const { return online_; }
  bool IsReading() const { return static_cast<bool>(reading_); }
  int Slot() const { return slot_; }

  // The live poll, at the set's address.
  void StartPoll();
  void StopPoll();
  // After a transfer of the sheet: the poll again, while the page shows.
  virtual void ResumePoll();
  bool IsPolling() const { return static_cast<bool>(poll_); }

protected:
  // The values of the set into the controls; only while the page shows.
  virtual void FillControls() = 0;
  // A read ended, well or not, or the set changed: the page shows the set's
  // values, and takes input, while it shows. Pages add their live poll here.
  virtual void ShowTheSet();
  virtual void EnableControls(bool enable) = 0;
  // One value again in its controls, once the controller did not give it.
  virtual void ShowAgain(const CParameter&) {}
  // The expected count of a read; normally the command-list page's size.
  virtual unsigned CountExpected();
  // The sheet goes: the page's other operations end here.
  virtual void EndOwnOperations() {}

  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

  CParameters* Set() const { return set_; }
  IKDV20Sheet* Sheet() const { return sheet_; }
  // A value the user changed: online it has been sent; otherwise the sheet marks its document.
  void ChangedOffline();
  // A value the user changed is in the set: online it goes to the controller at once.
  void ValueChanged(CParameter* parameter);
  // One element that every read of the page fetches first, so that it is current when the page is in.
  void ReadElementFirst(std::string name, int index);
  // A value came from the controller or from the user: it shows as it is in the set.
  void MarkReceived(const CParameter& parameter, int index);
  void MarkReceived(const CParameter& parameter);
  // The element's text in the field, or none when the controller did not give it.
  void ShowElement(COnlineEdit& edit, const CParameter& parameter, int index) const;
  // A page's own operation that works on the set: it forgets the set and this page and ends unheard.
  template <class Operation>
  void EndWithTheSet(CGuarded<Operation>& kept) {
    Operation* running = kept.get();
    kept.reset();
    if (running) running->OnParametersDeleted(set_);
  }

private:
  int slot_;
  int commandPage_;
  int pollTag_;
  std::string firstName_;
  int firstIndex_ = 0;
  CGuarded<CMachineParameterPoll> poll_;
  std::string title_;
  CParameters* set_ = nullptr;
  IKDV20Sheet* sheet_ = nullptr;
  CGuarded<CMachineGetParameters> reading_;
  std::set<std::pair<const CParameter*, int>> notReceived_;
  unsigned expected_ = 0;
  bool online_ = false;
  bool read_ = true;
  bool shownUnread_ = false;
  bool active_ = false;
};
