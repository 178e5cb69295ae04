/*
 * Builds the status bar's panes and writes their texts. The message label takes the free width;
 * the activity picture and the indicator panes stand at the right in the order they are added, so
 * reordering the constructor's calls reorders the bar. The setters replace a pane's text, and
 * NextPicture moves the index of the picture shown.
 */
#include "app/CMyStatusBar.h"

#include <QLabel>

#include "app/CActivityPicture.h"

CMyStatusBar::CMyStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName("statusBar");
  setSizeGripEnabled(false);
  // Index 0 holds activity1. The array is filled before the activity widget is given it.
  for (int i = 0; i < 4; ++i) pictures_[i] = QPixmap(QString(":/activity%1.xpm").arg(i + 1));
  message_ = new QLabel(this);
  message_->setObjectName("pane0");
  addWidget(message_, 1);
  activity_ = new CActivityPicture(pictures_, this);
  activity_->setObjectName("id172");
  activity_->setFixedWidth(21);
  addPermanentWidget(activity_);
  line_ = AddPane("id16408", "XXXX", "Line number");
  model_ = AddPane("id16409", "\"KDV2xx\"", "Controller Type");
  address_ = AddPane("id16407", "XXX", "Address");
  checksum_ = AddPane("id16406", "CHKSUM", "Checksum");
}

// sizingText is only measured, not shown: a pane stays empty until its setter runs, and since the
// width is a minimum, longer content can still widen it.
QLabel* CMyStatusBar::AddPane(const char* name, const QString& sizingText, const QString& tooltip) {
  auto* pane = new QLabel(this);
  pane->setObjectName(name);
  pane->setToolTip(tooltip);
  pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Sized by its indicator text, as wide as the widest content it shows.
  pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(sizingText) + 8);
  addPermanentWidget(pane);
  return pane;
}

void CMyStatusBar::SetMessage(const QString& text) { message_->setText(text); }

QString CMyStatusBar::Message() const { return message_->text(); }

void CMyStatusBar::NextPicture() {
  // Keeps the index within 0 to 3: after 3 comes 4 % 4 = 0.
  pictureIndex_ = (pictureIndex_ + 1) % 4;
  activity_->Show(pictureIndex_);
}

void CMyStatusBar::SetLine(int line) { line_->setText(QString::asprintf("%i            ", line)); }

void CMyStatusBar::SetModel(const std::string& model) {
  model_->setText(QString::fromLatin1(model.c_str()) + "          ");
}

void CMyStatusBar::SetAddress(int address) { address_->setText(QString::asprintf("%i            ", address)); }

void CMyStatusBar::SetChecksum(bool on) {
  checksum_->setText(on ? "CHKSUM              " : QString(20, ' '));
}
