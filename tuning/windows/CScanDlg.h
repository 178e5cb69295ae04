#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "app/CBusy.h"
#include "tuning/GraphPoint.h"
#include "tuning/operations/IScanWindow.h"
#include "tuning/ProfileBlock.h"
#include "tuning/ProfileScales.h"

class CDoubleGraph;
class CMainFrame;
class CParameters;
class COnlineEdit;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

// The "Profile Dialog": sets up a motion-profile capture, starts it through
// its operation, and shows the result as two curves with scale boxes,
// automatic scaling, a read-out under the mouse and the profile data files.
class CScanDlg : public QDialog, public CBusy, public IScanWindow {
  Q_OBJECT
public:
  // Hidden, over owner (the main window); reads its settings and the last profile.
  explicit CScanDlg(QWidget* owner = nullptr);
  ~CScanDlg() override;

  // IScanWindow
  void SetOperation(CMachineProfile* operation) override { operation_ = operation; }
  void SetOnlineMode(bool online) override;
  void EnableCommands(bool enable) override;
  void ShowActualPosition(int position) override;
  void ReceiveBlock(const ProfileBlock& block) override;
  void ShowMoveSettings(double sampleTime, int ac, int vm, double load) override;
  float GetSampleTime() override;
  void Show() override;
  void Hide() override { hide(); }
  void SetBusy(bool appStarting) override { CBusy::SetBusy(appStarting); }
  void ClearBusy(bool appStarting) override { CBusy::ClearBusy(appStarting); }

  // The capture on screen, in display units.
  const ProfileBlock& Block() const { return block_; }
  CDoubleGraph* Graph() const { return graph_; }
  bool IsSaved() const { return saved_; }
  int DisplayMask() const { return displayMask_; }

  // automatic: the file "KDV20/LastProfile" in the program folder, whose
  // folder writing makes when it is missing; else one chosen in a file
  // dialog. Writing is true when the data were written.
  bool WriteProfileFile(bool automatic);
  void ReadProfileFile(bool automatic);
  void Plot();
  // Esc, the close box and "Close": saves what is asked and ends the operation.
  void CloseWindow();

  void reject() override { CloseWindow(); }

protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct ScaleRow {
    QLabel* label;
    COnlineEdit* min;
    COnlineEdit* max;
  };
  struct MoveBox {
    COnlineEdit* box;
    QScrollBar* arrows;
    const char* parameter;
  };

  void Build();
  QGroupBox* BuildScaling();
  QGroupBox* BuildReadout();
  QGroupBox* BuildSettings();
  QGroupBox* BuildCommands();
  ScaleRow AddScaleRow(QGridLayout* grid, int row, const QString& text, int labelId, int minId, int maxId);
  COnlineEdit* AddMoveBox(int id, int arrowsId, const char* parameter);
  QPushButton* AddButton(int id, const QString& text, void (CScanDlg::*slot)());
  QCheckBox* AddCheck(int id, const QString& text);
  void AttachParameters();
  void LoadSettings();
  void SaveSettings();

  void OnStart();
  void OnStop();
  void OnClear();
  void OnRelative();
  void OnOnline();
  void OnReset();
  void OnSetPosZero();
  void OnSearchZero();
  void OnOpen() { ReadProfileFile(false); }
  void OnSave() { WriteProfileFile(false); }
  void OnArrow(const MoveBox& move, int action);
  void OnScaleChanged();
  void ShowReadout(int x);

  ProfileScales ReadScales();
  void WriteScales(const ProfileScales& scales);
  void MarkRange(bool& flag, QLabel* label, bool ok);
  int CheckedMask() const;
  std::string ProfileFolder() const;
  std::string LastProfilePath() const;
  std::string AskPath(bool save);

  CMachineProfile* operation_ = nullptr;
  std::unique_ptr<CParameters> commandList_;
  bool initialising_ = true;
  int address_ = 0;
  ProfileBlock block_;
  std::vector<GraphPoint> points_;
  bool saved_ = true;
  int displayMask_ = 0;
  bool timeRangeOk_ = true;
  bool posErrRangeOk_ = true;
  bool torqueRangeOk_ = true;
  bool velocityRangeOk_ = true;
  bool online_ = false;

  CDoubleGraph* graph_ = nullptr;
  ScaleRow time_{}, velocity_{}, posErr_{}, corErr_{}, power_{}, torque_{};
  QCheckBox* autoScale_ = nullptr;
  std::vector<MoveBox> moves_;
  COnlineEdit* vm_ = nullptr;
  COnlineEdit* ac_ = nullptr;
  COnlineEdit* load_ = nullptr;
  COnlineEdit* samples_ = nullptr;
  COnlineEdit* sampleTime_ = nullptr;
  COnlineEdit* distance_ = nullptr;
  COnlineEdit* actualPos_ = nullptr;
  QLineEdit* fileName_ = nullptr;
  QCheckBox* relative_ = nullptr;
  QLabel* distanceLabel_ = nullptr;
  QCheckBox* velocityCheck_ = nullptr;
  QCheckBox* posErrCheck_ = nullptr;
  QCheckBox* powerCheck_ = nullptr;
  QCheckBox* torqueCheck_ = nullptr;
  std::map<int, QPushButton*> buttons_;
  QLabel* readoutNames_[3] = {};
  QLabel* readoutValues_[3] = {};
};
