/*
 * Makes a sheet's button row, spreads it over the bottom edge and keeps at most one progress
 * window. Make comes first: until then Button finds nothing and Place does nothing.
 */
#include "setup/windows/CSheetButtons.h"

#include <QLabel>
#include <QPushButton>

#include "app/CModelessProgressDlg.h"

void CSheetButtons::Make(QWidget* sheet, const std::vector<Text>& texts, const std::function<void(int id)>& clicked) {
  for (const Text& t : texts) {
    auto* button = new QPushButton(QString::fromLatin1(t.text), sheet);
    button->setObjectName(QStringLiteral("id%1").arg(t.id));
    button->setAutoDefault(false);
    buttons_.emplace_back(t.id, button);
    // The lambda keeps its own copies of clicked and the id, so the caller's function object may
    // go after Make.
    QObject::connect(button, &QPushButton::clicked, sheet, [clicked, id = t.id] { clicked(id); });
  }
}

QPushButton* CSheetButtons::Button(int id) const {
  for (const auto& [buttonId, button] : buttons_)
    if (buttonId == id) return button;
  return nullptr;
}

void CSheetButtons::Place(int sheetWidth, int sheetHeight) const {
  const int n = static_cast<int>(buttons_.size());
  if (n == 0) return;
  // Four buttons on a width of 360 get (360 - 12 - 30) / 4 = 79 pixels each and start at 6, 95,
  // 184 and 273; the 2 pixels lost in the division stay at the right.
  const int w = (sheetWidth - 2 * kMargin - (n - 1) * kGap) / n;
  const int top = sheetHeight - kMargin - kHeight;
  int x = kMargin;
  for (const auto& entry : buttons_) {
    entry.second->setGeometry(x, top, w, kHeight);
    x += w + kGap;
  }
}

void CSheetButtons::OpenProgress(QWidget* sheet, const char* caption) {
  DestroyProgress();
  progress_ = new CModelessProgressDlg();
  progress_->Create(sheet);
  progress_->m_Message->setText(QString::fromLatin1(caption));
  progress_->ShowOkButton(false);
  progress_->SetProgress(0);
}

void CSheetButtons::DestroyProgress() {
  // progress_ is a QPointer, so it is already null if the window was deleted elsewhere.
  if (progress_) progress_->Destroy();
  progress_ = nullptr;
}
