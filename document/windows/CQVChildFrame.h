#pragma once
#include <memory>

#include <QMdiSubWindow>

class CMainFrame;
class CQVDoc;
class CQVView;

// The window of one program document: it holds the editor view and owns
// the document, which goes with it.
class CQVChildFrame : public QMdiSubWindow {
  Q_OBJECT
public:
  explicit CQVChildFrame(CMainFrame* frame);
  ~CQVChildFrame() override;

  CQVDoc* Document() const { return document_.get(); }
  CQVView* View() const { return view_; }
  // Shows a minimised document as it was before, maximised or not.
  void Restore();

protected:
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // A click on its title bar, a button of it or its text makes it the active
  // document, in front: the area activates a window only as it takes the
  // focus, which a frame the window system has not yet activated gets later,
  // and then gives the window it had active, while the keys stay here.
  void ComeForward();

  std::unique_ptr<CQVDoc> document_;
  CQVView* view_;
  bool maximisedWhenMinimised_ = false;
};
