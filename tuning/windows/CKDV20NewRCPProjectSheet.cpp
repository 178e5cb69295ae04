/*
 * Runs the two pages as a wizard in a window of fixed size. The sheet owns the buttons, but the
 * shown page decides their state: ShowPage switches the stack and calls the page's OnSetActive,
 * which calls back into SetWizardButtons. Init fills both pages after construction, and GetResult
 * collects the project path from the first and the recipe path from the second.
 */
#include "tuning/windows/CKDV20NewRCPProjectSheet.h"

#include <QPushButton>
#include <QStackedWidget>

#include "app/CPageKeys.h"
#include "tuning/windows/CKDV20NewRCPProjectPage0.h"
#include "tuning/windows/CKDV20NewRCPProjectPage1.h"

namespace {

constexpr int kWidth = 440;
constexpr int kHeight = 220;

}  // namespace

// The pages receive the sheet while it is still being built and buttons_ does not exist yet, so
// their constructors must not call back into it.
CKDV20NewRCPProjectSheet::CKDV20NewRCPProjectSheet(const QString& caption, QWidget* parent, int firstPage)
    : QDialog(parent),
      pages_(new QStackedWidget(this)),
      page0_(new CKDV20NewRCPProjectPage0(this)),
      page1_(new CKDV20NewRCPProjectPage1(this)) {
  setWindowTitle(caption);
  // The pages are created without a parent; the stack takes ownership here.
  pages_->addWidget(page0_);
  pages_->addWidget(page1_);
  buttons_.Make(this, {{kBack, "< &Back"}, {kNext, "&Next >"}, {kFinish, "&Finish"}, {kCancel, "Cancel"}},
                [this](int id) { OnButton(id); });
  CPageKeys::ForWizard(*this, *buttons_.Button(kBack), *buttons_.Button(kNext));
  setFixedSize(kWidth, kHeight);
  pages_->setGeometry(0, 0, kWidth, kHeight - CSheetButtons::kHeight - 2 * CSheetButtons::kMargin);
  buttons_.Place(kWidth, kHeight);
  // Comes last because the page sets the buttons, which must have been made by then.
  ShowPage(firstPage);
}

void CKDV20NewRCPProjectSheet::Init(const std::string& folder, const std::string& fileName,
                                    const std::string& recipePath) {
  page0_->Init(folder, fileName);
  page1_->Init(recipePath);
}

void CKDV20NewRCPProjectSheet::GetResult(std::string& projectPath, std::string& recipePath) const {
  projectPath = page0_->GetProjectFile();
  recipePath = page1_->RecipePath();
}

int CKDV20NewRCPProjectSheet::CurrentPage() const { return pages_->currentIndex(); }

void CKDV20NewRCPProjectSheet::SetWizardButtons(const QWidget* page, unsigned flags) {
  // Init and text changes can make a hidden page report its state. That is dropped here, and
  // ShowPage asks the page again when it appears.
  if (pages_->currentWidget() != page) return;
  // Either finish flag swaps Next for Finish: flags 1 + 4 show Back and Finish enabled, 8 shows
  // Finish grey, 2 shows Next enabled, and 0 shows Next grey.
  const bool finish = (flags & (kFinishFlag | kDisabledFinishFlag)) != 0;
  buttons_.Button(kBack)->setEnabled((flags & kBackFlag) != 0);
  buttons_.Button(kNext)->setVisible(!finish);
  buttons_.Button(kNext)->setEnabled((flags & kNextFlag) != 0);
  buttons_.Button(kFinish)->setVisible(finish);
  buttons_.Button(kFinish)->setEnabled((flags & kFinishFlag) != 0);
}

void CKDV20NewRCPProjectSheet::ShowPage(int page) {
  // The switch must precede OnSetActive, or SetWizardButtons would ignore the page as not current.
  pages_->setCurrentIndex(page);
  if (page == 0) {
    page0_->OnSetActive();
  } else {
    page1_->OnSetActive();
  }
}

void CKDV20NewRCPProjectSheet::OnButton(int id) {
  switch (id) {
    case kBack:
      if (CurrentPage() > 0) ShowPage(CurrentPage() - 1);
      return;
    case kNext:
      if (CurrentPage() < pages_->count() - 1) ShowPage(CurrentPage() + 1);
      return;
    case kFinish:
      accept();
      return;
    // Cancel lands here, as would an id without a case of its own.
    default:
      reject();
  }
}
