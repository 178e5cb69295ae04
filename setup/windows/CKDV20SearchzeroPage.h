#pragma once
#include "setup/windows/CKDV20PageBase.h"

class CKDV20Binder;

// The zero-search parameters of the KDV20 sheet; while online and shown it
// polls the values that the command list tags for it live.
class CKDV20SearchzeroPage : public CKDV20PageBase {
  Q_OBJECT
public:
  static constexpr int kSlot = 7;
  static constexpr int kCommandPage = 8;
  static constexpr int kPollTag = 101;

  explicit CKDV20SearchzeroPage(QWidget* parent = nullptr);

  void AttachParameters(CParameters* set, IKDV20Sheet* sheet) override;
  void OnParameter(CParameter* parameter) override;

protected:
  void ShowTheSet() override;
  void FillControls() override;
  void EnableControls(bool enable) override;

private:
  void Build();

  CKDV20Binder* binder_;
};
