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

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  std::unique_ptr<CQVDoc> document_;
  CQVView* view_;
};
