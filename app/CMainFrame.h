#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "app/CFrameSettings.h"
#include "app/CRecentFileList.h"
#include "document/ProgramFlowOptions.h"
#include "link/CFrameServices.h"
#include "machines/CMachineStarter.h"
#include "machines/CParameterTransfers.h"
#include "tuning/operations/IProfileWindows.h"
#include "tuning/operations/IRecipeTuningWindows.h"
#include "machines/CGuarded.h"

class CControllerBus;
class CDocumentBar;
class CMachineIdle;
class CMachineList;
class CMachineProfile;
class CMachineReceptTuning;
class IAutoTuneDialogs;
class ICurrentFilterStarter;
class CMessageBoxQuestions;
class CModelessProgressDlg;
class CMyStatusBar;
class CWindowRules;
class CDlgPollList;
class CStatusDlg;
class COnlineEditor;
class CParameterWriteDialogs;
class IParameterSheet;
class IParameterSheetFactory;
class IDocumentManager;
class QAction;
class QMdiArea;
class QMenu;
class QMimeData;
class QSocketNotifier;
class QTimer;
class QToolBar;

// The main window: owns the bus, the operations and the idle machine, drives
// all controller traffic from its 1 ms pump, and carries the application
// commands, bars and status panes.
class CMainFrame : public QMainWindow, public CFrameServices, public IProfileWindows, public IRecipeTuningWindows {
  Q_OBJECT
public:
  // While nobody waits, a talking controller's output is read once a screen's frame at most.
  static constexpr int kUnaskedReadMs = 16;

  // appFolder: the program folder with its trailing '/'. Without message
  // boxes the question service in place is kept (tests script it).
  explicit CMainFrame(const std::string& appFolder, bool messageBoxes = true);
  ~CMainFrame() override;

  static CMainFrame* Instance();
  static std::uint8_t GetCurrentAddress();

  // CFrameServices
  bool MainWindowExists() override;
  bool PumpOneMessage() override;
  bool IsCtrlHeld() override;
  void OnControllersChanged() override;
  void ShowControllerOutput(const std::string& text) override;
  void SetStatusText(const std::string& text) override;
  void WakePump() override;

  // IProfileWindows: the windows come from the installed maker.
  std::unique_ptr<IScanWindow> CreateScanWindow() override;
  std::unique_ptr<IProfileProgress> CreateProgressWindow(IScanWindow& parent) override;
  int AskFollowingError(int limit) override;
  void ProfileEnded() override;

  // IRecipeTuningWindows: the sheet from the installed maker, the prompt from
  // the installed dialogs (Cancel without them).
  IDolvimarSheet* CreateSheet(IDolvimarOperation& operation) override;
  int AskNextTest(const std::string& text) override;
  void RecipeTuningEnded(const CMachineReceptTuning& operation) override;

  CControllerBus* Bus() const { return bus_.get(); }
  CMachineList* Machines() const { return machines_.get(); }
  CFrameSettings& Settings() { return settings_; }
  std::string GetAppFolder() const { return settings_.GetAppFolder(); }

  void SetCurrentAddress(std::uint8_t address);
  void RefreshDocumentBar();
  void OnAddressChange();
  void SelectFamily(const std::string& family);
  ProgramFlowOptions GetProgramFlowOptions() const { return flowOptions_; }
  void SetProgramFlowOptions(const ProgramFlowOptions& options) { flowOptions_ = options; }
  void ToggleParameterSheet(std::uint8_t address, int page);
  // Opens the sheet at a page, or brings the open one forward at it.
  void ShowParameterSheet(std::uint8_t address, int page);
  void ParameterSheetEnded();
  void ToggleProfile();
  // Starts the recipe tuning, or ends the running one.
  void ToggleRecipeTuning();
  // Hides a shown online editor, else restores it and gives it the focus.
  void ToggleOnlineEditor();
  // Start-up gives the online editor the current address once.
  void InitOnlineEditorAddress();
  // Start-up: the frame maximised, and the status window as the last run left
  // it, centred on the frame once the frame is on the screen at its size.
  void ShowAtStart();
  COnlineEditor* OnlineEditor() const { return onlineEditor_.get(); }
  // Hides a shown status window, else restores it with the focus on its command line.
  void ToggleStatusWindow();
  CStatusDlg* StatusWindow() const { return statusWindow_.get(); }
  void TogglePollList();
  // Closes an open motor setup wizard, else opens one; no menu offers it.
  void ToggleMotorSetupWizard();
  void CloseMotorSetupWizard();
  // The wizard's window closed by itself.
  void MotorSetupWizardEnded();
  QWidget* MotorSetupWizard() const { return wizard_; }
  // The poll list closed itself.
  void ClearPollListFlag();
  CDlgPollList* PollList() const;
  bool IsProfileRunning() const { return profileRunning_; }
  bool IsRecipeTuningRunning() const { return static_cast<bool>(recipeTuning_); }
  // Told to end, and not yet gone.
  bool IsProfileEnding() const { return profileEnding_; }
  bool IsRecipeTuningEnding() const { return recipeEnding_; }
  bool IsParameterSheetOpen() const { return parameterSheetOpen_; }
  // One progress window at a time; opening a new one ends the old.
  void OpenProgressWindow();
  void CloseProgressWindow();
  void SetProgressPercent(int percent);
  CModelessProgressDlg* ProgressWindow() const { return progress_; }
  void SetClosing(bool closing) { closing_ = closing; }
  bool IsClosing() const { return closing_; }
  void CloseFrame();

  // Windows that later stand beside the frame plug in here; their commands
  // stay disabled until they do.
  void SetParameterSheetFactory(IParameterSheetFactory* factory);
  bool HasParameterSheetFactory() const { return sheetFactory_ != nullptr; }
  void SetProfileWindowMaker(IProfileWindows* maker);
  using MotorSetupWizardMaker = std::function<QWidget*(CMainFrame&)>;
  void SetMotorSetupWizardMaker(MotorSetupWizardMaker maker);
  using RecipeTuningSheetMaker = std::function<IDolvimarSheet*(IDolvimarOperation&, CMainFrame&)>;
  void SetRecipeTuningSheetMaker(RecipeTuningSheetMaker maker);
  // The prompt before each identification test.
  void SetRecipeTuningPrompts(IAutoTuneDialogs* prompts) { recipePrompts_ = prompts; }
  void SetDocumentManager(IDocumentManager* documents);
  IDocumentManager* Documents() const { return documents_; }
  QMdiArea* MdiArea() const { return mdi_; }
  CRecentFileList& RecentFiles() { return recentFiles_; }
  // The recent-file entries of the File menu follow the list.
  void RecentFilesChanged();
  // Files dropped on the window; false without documents.
  bool OpenDroppedFiles(const QMimeData& files);

  // One step of the communication pump; the timer calls it.
  void PumpStep();
  QTimer* PumpTimer() const { return pumpTimer_; }
  // Nothing was due after the last step: no step runs until something is.
  bool IsPumpResting() const { return resting_; }
  void UpdateCommands();
  void UpdatePanes();
  CMyStatusBar* StatusBar() const { return statusBar_; }
  CDocumentBar* DocumentBar() const { return docBar_; }
  QAction* Command(int id) const;

signals:
  void controllerOutput(const QString& text);
  void currentAddressChanged(int address);

protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void CreateCommands();
  void CreateDocumentCommands();
  void UpdateDocumentCommands();
  void ShowRecentFiles();
  void DocumentCommand(int id);
  void Exit();
  void CreateMenus();
  void CreateBars();
  void CreateCommunication();
  QAction* AddCommand(int id, const QString& text, bool enabled = true);
  void RecordWindowStates();
  void RequestRescan();
  void ToggleWindow(QWidget& window, QWidget& focus);
  void StartChecksums();
  void ArmPump();
  void Rest();
  void HoldForMoreOutput(int ms);
  void OnPortReadable();
  void OnAboutToWait();
  void OnAnimationTick();

  CFrameSettings settings_;
  CWindowRules* windowRules_ = nullptr;  // a child; watches every window of QV
  ProgramFlowOptions flowOptions_{};
  std::map<int, QAction*> commands_;
  QMdiArea* mdi_ = nullptr;
  CMyStatusBar* statusBar_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QToolBar* appBar_ = nullptr;
  CDocumentBar* docBar_ = nullptr;
  QTimer* pumpTimer_ = nullptr;
  QTimer* animationTimer_ = nullptr;
  QSocketNotifier* portNotifier_ = nullptr;
  int watchedFd_ = -1;

  CMachineStarter starter_;
  CParameterTransfers transfers_;
  std::unique_ptr<CMessageBoxQuestions> questions_;
  std::unique_ptr<CParameterWriteDialogs> writeDialogs_;
  std::unique_ptr<CMachineList> machines_;
  CMachineIdle* idle_ = nullptr;  // owned; deleted before the list
  std::unique_ptr<CControllerBus> bus_;
  std::unique_ptr<COnlineEditor> onlineEditor_;  // before the bus goes
  std::unique_ptr<CStatusDlg> statusWindow_;     // before the online editor goes
  QPointer<CDlgPollList> pollList_;              // deletes itself when it closes
  MotorSetupWizardMaker wizardMaker_;
  QPointer<QWidget> wizard_;  // deletes itself when it closes

  CModelessProgressDlg* progress_ = nullptr;  // deletes itself
  IParameterSheetFactory* sheetFactory_ = nullptr;
  CGuarded<IParameterSheet> sheet_;  // deletes itself
  bool parameterSheetOpen_ = false;
  IProfileWindows* profileWindows_ = nullptr;
  IDocumentManager* documents_ = nullptr;
  CRecentFileList recentFiles_;
  QMenu* fileMenu_ = nullptr;
  QAction* recentSeparator_ = nullptr;
  std::vector<QAction*> recentActions_;
  std::vector<QMenu*> documentMenus_;
  bool inCloseEvent_ = false;
  CGuarded<CMachineProfile> profile_;  // deletes itself
  bool profileRunning_ = false;
  bool profileEnding_ = false;
  RecipeTuningSheetMaker recipeSheetMaker_;
  IAutoTuneDialogs* recipePrompts_ = nullptr;
  std::unique_ptr<ICurrentFilterStarter> recipeFilterStarter_;
  CGuarded<CMachineReceptTuning> recipeTuning_;  // deletes itself
  bool recipeEnding_ = false;
  bool closing_ = false;
  bool destroying_ = false;
  bool inPumpStep_ = false;
  bool resting_ = false;
  bool holding_ = false;  // the pump timer waits for the rest of an unasked line
};
