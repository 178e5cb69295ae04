#pragma once
#include <string>
#include <vector>

#include "setup/windows/CKDV20PageBase.h"

class CIndexScrollBar;
class COnlineEdit;
class CParameter;

// A KDV20 page that shows a grid of register rows under a scroll bar: the
// bar follows the length of one register parameter, and an edited field is
// written to the register its row showed when the focus leaves it or the
// grid scrolls.
class CKDV20RegisterPage : public CKDV20PageBase {
  Q_OBJECT
public:
  struct Grid {
    int rows;
    int pageStep;
    int firstEditable;
    // The parameter whose length the grid spans, and how many arrays a read brings for each register.
    const char* counted;
    int arrays;
  };

  CKDV20RegisterPage(int slot, int commandPage, std::string title, const Grid& grid, QWidget* parent = nullptr);

  void AttachParameters(CParameters* set, IKDV20Sheet* sheet) override;

protected:
  // After a read the grid spans the registers the controller gave.
  void ShowTheSet() override;
  void FillControls() override { ShowRows(); }
  unsigned CountExpected() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  virtual void ShowRows() = 0;
  // edit's text into its register; only called for a field the user changed.
  virtual void Commit(COnlineEdit* edit) = 0;

  CIndexScrollBar* Bar() const { return bar_; }
  CParameter* Find(const char* name) const;
  // Commits on focus loss and before a scroll.
  void Watch(COnlineEdit* edit);
  // Online the element goes to the controller; otherwise the sheet is marked.
  void Write(CParameter* parameter, int index);

private:
  int RegisterCount() const;
  void CommitIfModified(COnlineEdit* edit);

  CIndexScrollBar* bar_;
  const char* counted_;
  int arrays_;
  std::vector<COnlineEdit*> edits_;
};
