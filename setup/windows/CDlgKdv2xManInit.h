#pragma once
#include <array>
#include <string>

#include <QDialog>

class QLineEdit;

// "Mixed Field Setup": the nine values of the mixed-field initialisation as
// text. Only OK takes what was typed; any other way out keeps the fields.
class CDlgKdv2xManInit : public QDialog {
  Q_OBJECT
public:
  static constexpr int kFields = 9;

  explicit CDlgKdv2xManInit(QWidget* parent = nullptr);

  // field 1..9
  const std::string& Field(int field) const { return fields_.at(static_cast<std::size_t>(field - 1)); }
  void SetField(int field, std::string text) { fields_.at(static_cast<std::size_t>(field - 1)) = std::move(text); }

  int exec() override;
  void accept() override;

private:
  std::array<std::string, kFields> fields_;
  std::array<QLineEdit*, kFields> edits_{};
};
