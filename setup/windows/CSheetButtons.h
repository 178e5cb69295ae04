#pragma once
#include <functional>
#include <utility>
#include <vector>

#include <QPointer>

class CModelessProgressDlg;
class QPushButton;
class QWidget;

// The row of push buttons along the bottom of a parameter sheet, sharing its
// width evenly, and the progress window of the sheet's transfers.
class CSheetButtons {
public:
  static constexpr int kHeight = 24;
  static constexpr int kMargin = 6;
  static constexpr int kGap = 10;

  struct Text {
    int id;
    const char* text;
  };

  // Each button is named "id<number>" and clicked calls clicked with its id.
  void Make(QWidget* sheet, const std::vector<Text>& texts, const std::function<void(int id)>& clicked);
  QPushButton* Button(int id) const;
  bool Empty() const { return buttons_.empty(); }
  // Left to right across the sheet's bottom edge.
  void Place(int sheetWidth, int sheetHeight) const;

  void OpenProgress(QWidget* sheet, const char* caption);
  void DestroyProgress();
  CModelessProgressDlg* Progress() const { return progress_; }

private:
  std::vector<std::pair<int, QPushButton*>> buttons_;
  QPointer<CModelessProgressDlg> progress_;
};
