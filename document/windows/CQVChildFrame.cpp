/*
 * Binds an editor view to its document and lets the window close only when the document agrees.
 * The constructor makes the document, then the view on it, and attaches the two; the destructor
 * takes the view down before the document. closeEvent settles the running transfers first and
 * unsaved changes second.
 */
#include "document/windows/CQVChildFrame.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMouseEvent>

#include "app/CMainFrame.h"
#include "app/ProgramIcons.h"
#include "document/windows/CQVDoc.h"
#include "document/windows/CQVView.h"

CQVChildFrame::CQVChildFrame(CMainFrame* frame) : document_(std::make_unique<CQVDoc>(frame)) {
  setObjectName("programWindow");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(DocumentIcon());
  view_ = new CQVView(document_.get(), this);
  setWidget(view_);
  // A press on the text goes to the viewport and not to this frame, so mousePressEvent alone would
  // miss it.
  view_->viewport()->installEventFilter(this);
  document_->Attach(view_, this);
  // The area drops the maximised state of a window it minimises.
  connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
    if ((now & Qt::WindowMinimized) && !(before & Qt::WindowMinimized))
      maximisedWhenMinimised_ = (before & Qt::WindowMaximized) != 0;
  });
}

void CQVChildFrame::Restore() {
  if (maximisedWhenMinimised_) {
    showMaximized();
  } else {
    showNormal();
  }
}

CQVChildFrame::~CQVChildFrame() {
  // The view's trace and the document's transfers go while the other still stands.
  setWidget(nullptr);
  delete view_;
  document_.reset();
}

void CQVChildFrame::closeEvent(QCloseEvent* event) {
  if (!document_->AskToStopTransfers()) {
    event->ignore();
    return;
  }
  // SaveModified gives false even when it has saved. If the file was written within that call,
  // TakeCloseNow lets this close go on; if the save still waits for parameters, the document
  // closes the window later.
  const bool close = document_->SaveModified() || document_->TakeCloseNow();
  if (!close) {
    event->ignore();
    return;
  }
  document_->OnCloseDocument();
  QMdiSubWindow::closeEvent(event);
}

void CQVChildFrame::ComeForward() {
  QMdiArea* area = mdiArea();
  if (area && area->activeSubWindow() != this) area->setActiveSubWindow(this);
  raise();
}

void CQVChildFrame::mousePressEvent(QMouseEvent* event) {
  ComeForward();
  QMdiSubWindow::mousePressEvent(event);
}

bool CQVChildFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && watched == view_->viewport()) ComeForward();
  return QMdiSubWindow::eventFilter(watched, event);
}
