#pragma once
#include <cstdint>

#include <QDialog>

#include "machines/CGuarded.h"
#include "machines/IPollList.h"

class CControllerBus;
class CMachinePoll;
class CMainFrame;
class QPushButton;
class QTreeWidget;

// The modeless "Poll List Dialog": commands the user lists, sent to one
// controller round after round while "&Poll" is in, each with its answer.
// Closed by the frame (which deletes it) or by itself (it deletes itself).
class CDlgPollList : public QDialog, public IPollList {
  Q_OBJECT
public:
  static constexpr int kClientWidth = 282;
  static constexpr int kClientHeight = 141;

  CDlgPollList(CControllerBus* bus, std::uint8_t address, CMainFrame* frame);
  ~CDlgPollList() override;

  // IPollList
  void SetPollCheck() override;
  void ClearPollCheck() override;
  int ItemCount() const override;
  std::string ItemText(int item) const override;
  void SetValueText(int item, const std::string& text) override;
  int FindItem(const std::string& text) const override;
  void DeleteItem(int item) override;
  void SizeValueColumn() override;

  // The command as "&Add" takes it: upper case, trimmed; false when refused.
  bool AddCommand(const QString& text);
  QString ValueText(int item) const;
  QTreeWidget* List() const { return list_; }
  QPushButton* PollButton() const { return poll_; }
  CMachinePoll* Operation() const { return pollOperation_.get(); }

public slots:
  void done(int result) override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QPushButton* AddButton(int id, const QString& text);
  void ArrangeControls();
  void OnAdd();
  void OnRemove();
  void OnPoll();

  CMainFrame* frame_;
  CGuarded<CMachinePoll> pollOperation_;  // deletes itself once aborted
  QTreeWidget* list_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* poll_ = nullptr;
  QPushButton* close_ = nullptr;
  bool valuesFitted_ = false;  // the Value column fits what the rows in view show
};
