#pragma once
#include <string>
#include <vector>

#include <QWidget>

#include "machines/CGuarded.h"
#include "machines/ITQx3xErrorsPage.h"

class CMachineTQx3xGetErrors;
class IKDV20Sheet;
class QListWidget;
class QPushButton;
class CParameters;

// The Errors page of the TQx3x sheet: the controller's current errors and
// its error history, which Clear Old Errors empties.
class CDlgTQx3xErrors : public QWidget, public ITQx3xErrorsPage {
  Q_OBJECT
public:
  static constexpr int kSlot = 4;
  static constexpr int kOldList = 1517;
  static constexpr int kCurrentList = 1518;
  static constexpr int kClear = 1519;
  static constexpr int kClearedLines = 15;

  explicit CDlgTQx3xErrors(QWidget* parent = nullptr);
  ~CDlgTQx3xErrors() override;

  // The set gives the controller's bus and address.
  void SetSheet(CParameters* set, IKDV20Sheet* sheet);
  void SetOnline() { online_ = true; }
  void Refresh();
  // The sheet goes: a running read ends without telling the page.
  void Detach();
  bool IsReading() const { return static_cast<bool>(reading_); }

  // ITQx3xErrorsPage
  void OnReadProgress(int step) override;
  void ShowErrors(const std::string& history, const std::string& current) override;

  void OnClearOldErrors();

  // The lines of a text that ends each with a CR; what follows the last CR is no line.
  static std::vector<std::string> LinesOf(const std::string& text);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void EnableLists(bool enable);
  static void Fill(QListWidget& list, const std::vector<std::string>& lines);

  CParameters* set_ = nullptr;
  IKDV20Sheet* sheet_ = nullptr;
  CGuarded<CMachineTQx3xGetErrors> reading_;
  bool online_ = false;
  bool shownOnce_ = false;
  QListWidget* current_;
  QListWidget* old_;
  QPushButton* clear_;
};
