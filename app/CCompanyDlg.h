#pragma once
#include <QDialog>

class CStaticLink;

// The maker's address, telephone, e-mail and web site.
class CCompanyDlg : public QDialog {
  Q_OBJECT
public:
  explicit CCompanyDlg(QWidget* parent = nullptr);

  CStaticLink* Mail() const { return mail_; }
  CStaticLink* HomePage() const { return homePage_; }

private:
  CStaticLink* mail_;
  CStaticLink* homePage_;
};
