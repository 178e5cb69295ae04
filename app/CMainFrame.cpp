#include "app/CMainFrame.h"

#include <algorithm>
#include <utility>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include "app/CAboutDlg.h"
#include "app/CComSetDlg.h"
#include "app/CCompanyDlg.h"
#include "app/CDocumentBar.h"
#include "app/CINTERFACEHELP.h"
#include "app/CMainSetupDlg.h"
#include "app/CMessageBoxQuestions.h"
#include "app/CModelessProgressDlg.h"
#include "app/CMyStatusBar.h"
#include "app/CDlgPollList.h"
#include "app/CDoskeyEdit.h"
#include "app/COnlineEditor.h"
#include "app/CStatusDlg.h"
#include "app/CTermEdit.h"
#include "app/CParameterWriteDialogs.h"
#include "app/ProgramIcons.h"
#include "app/CWindowRules.h"
#include "app/FileNames.h"
#include "app/IDocumentManager.h"
#include "app/IParameterSheet.h"
#include "link/CCommLog.h"
#include "link/CControllerBus.h"
#include "link/CSerialPort.h"
#include "machines/CMachineDetectController.h"
#include "machines/CMachineGetChecksum.h"
#include "machines/CMachineIdle.h"
#include "machines/CMachineList.h"
#include "parameters/CParameters.h"
#include "platform/IClock.h"
#include "platform/IQuestions.h"
#include "tuning/operations/CCurrentFilterStarter.h"
#include "tuning/operations/CMachineProfile.h"
#include "tuning/operations/CMachineReceptTuning.h"
#include "tuning/operations/IAutoTuneDialogs.h"
#include "tuning/operations/ICurrentFilterWindows.h"

namespace {

CMainFrame* theFrame = nullptr;
std::uint8_t currentAddress = 0;

// The command ids of the frame's menus and bars.
enum Id {
  kFileNew = 57600, kFileOpen = 57601, kFileSave = 57603, kPrintSetup = 57606, kPrint = 57607,
  kExit = 57665, kCut = 57635, kCopy = 57634, kPaste = 57637, kAbout = 57664, kContextHelp = 57669,
  kHelpIndex = 57670, kComPort = 16389, kMainSetup = 16393, kProgramFlow = 32838, kFirmware = 16399,
  kFindControllers = 32836, kOnlineEditor = 16390, kParameterSets = 16391, kProfile = 16392,
  kRecipeTuning = 32839, kChecksums = 32904, kControllerStatus = 16396, kAppBar = 32905, kDocBar = 32906,
  kToolbar = 59392, kStatusBar = 59393, kPollList = 32908, kHelpTopics = 32835, kInterfaceHelp = 16398,
  kCompany = 16397, kBinSend = 16443, kMotorWizard = 16439,
  kFileClose = 57602, kFileSaveAs = 57604, kPrintPreview = 57609, kUndo = 57643, kSelectAll = 57642,
  kFind = 57636, kReplace = 57641, kGotoLine = 32854, kRunGo = 1000, kHalt = 1001, kParms = 1002,
  kSend = 1003, kGetProgram = 1004, kReset = 32858, kCompare = 32903, kTrace = 32856, kRecentFile1 = 57616,
};

// The commands the active document or its view takes.
constexpr int kDocumentCommands[] = {kFileClose, kFileSave, kFileSaveAs, kPrint, kPrintPreview, kUndo, kCut,
                                     kCopy, kPaste, kSelectAll, kFind, kReplace, kGotoLine, kRunGo, kHalt,
                                     kParms, kSend, kGetProgram, kReset, kCompare, kTrace};

bool EqualsNoCase(const std::string& a, const char* b) {
  return Latin1Text(a).compare(b, Qt::CaseInsensitive) == 0;
}

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
  return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
}

}  // namespace

// The pictures live in the windows library, which is linked statically.
static void LoadPictures() { Q_INIT_RESOURCE(qv); }

CMainFrame::CMainFrame(const std::string& appFolder, bool messageBoxes) : settings_(appFolder) {
  LoadPictures();
  theFrame = this;
  setObjectName("mainFrame");
  setWindowTitle("Velantro32");
  setWindowIcon(ProgramIcon());
  windowRules_ = new CWindowRules(this);
  qApp->installEventFilter(windowRules_);
  settings_.Load();
  currentAddress = settings_.GetControllerAddress();

  mdi_ = new QMdiArea(this);
  // A document window that reaches past a shrunk area stays in reach.
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi_);
  statusBar_ = new CMyStatusBar(this);
  setStatusBar(statusBar_);

  if (messageBoxes) {
    questions_ = std::make_unique<CMessageBoxQuestions>(this);
    platform::SetQuestions(questions_.get());
  }
  SetParameterTransfers(&transfers_);
  writeDialogs_ = std::make_unique<CParameterWriteDialogs>(this);
  SetParameterWriteDialogs(writeDialogs_.get());
  // The lines wait for the loop's next wait, which the loop's dispatcher tells.
  CCommLog::HoldLines(QAbstractEventDispatcher::instance() != nullptr);
  CreateCommunication();

  animationTimer_ = new QTimer(this);
  animationTimer_->setInterval(250);
  connect(animationTimer_, &QTimer::timeout, this, &CMainFrame::OnAnimationTick);
  animationTimer_->start();

  CreateCommands();
  CreateMenus();
  CreateBars();
  SetCurrentAddress(currentAddress);

  pumpTimer_ = new QTimer(this);
  pumpTimer_->setSingleShot(true);
  pumpTimer_->setTimerType(Qt::PreciseTimer);
  connect(pumpTimer_, &QTimer::timeout, this, &CMainFrame::PumpStep);
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CMainFrame::OnAboutToWait);
  ArmPump();
  UpdateCommands();
  UpdatePanes();
}

CMainFrame::~CMainFrame() {
  destroying_ = true;
  pumpTimer_->stop();
  // The documents' operations leave the bus while it stands.
  // Closed ones too, whose deferred delete has not run yet.
  for (QMdiSubWindow* window : mdi_->findChildren<QMdiSubWindow*>()) delete window;
  delete portNotifier_;
  portNotifier_ = nullptr;
  // The port that is open now; with none, the start port stays.
  const CSerialPort* port = bus_ ? bus_->Port() : nullptr;
  settings_.Save(port && port->IsOpen() ? port->GetPortNumber() : settings_.GetStartPort());
  CloseProgressWindow();
  if (IParameterSheet* sheet = sheet_.get()) sheet->DestroyWindow();
  delete pollList_.data();  // its poll operation is aborted while the bus stands
  delete wizard_.data();  // its operation too
  statusWindow_.reset();
  onlineEditor_.reset();  // its terminal's operation leaves the bus
  delete idle_;
  // The sets that go from here on go with every operation that could hear of them.
  SetParameterTransfers(nullptr);
  machines_.reset();  // deletes the operations still running
  bus_.reset();       // deletes the controllers and closes the port
  if (questions_) platform::SetQuestions(nullptr);
  SetParameterWriteDialogs(nullptr);
  CCommLog::HoldLines(false);
  if (theFrame == this) theFrame = nullptr;
}

CMainFrame* CMainFrame::Instance() { return theFrame; }

std::uint8_t CMainFrame::GetCurrentAddress() { return currentAddress; }

void CMainFrame::CreateCommunication() {
  machines_ = std::make_unique<CMachineList>(this);
  idle_ = new CMachineIdle(this);
  bus_ = std::make_unique<CControllerBus>(idle_, this, machines_.get(), settings_.GetStartPort());
  bus_->SetOperationStarter(&starter_);
  idle_->AttachToBus(bus_.get());
  idle_->Start();
  onlineEditor_ = std::make_unique<COnlineEditor>(bus_.get(), this);
  connect(onlineEditor_.get(), &COnlineEditor::visibilityChanged, this, &CMainFrame::UpdateCommands);
  statusWindow_ = std::make_unique<CStatusDlg>(bus_.get(), this);
  connect(statusWindow_.get(), &CStatusDlg::visibilityChanged, this, &CMainFrame::UpdateCommands);
  connect(this, &CMainFrame::currentAddressChanged, statusWindow_.get(),
          [this](int address) { statusWindow_->SetAddress(static_cast<std::uint8_t>(address)); });
  connect(this, &CMainFrame::controllerOutput, statusWindow_.get(), [this](const QString& text) {
    if (statusWindow_->isHidden() && !isMinimized()) statusWindow_->showNormal();
    statusWindow_->AddOutput(text);
  });
}

QAction* CMainFrame::AddCommand(int id, const QString& text, bool enabled) {
  auto* action = new QAction(text, this);
  action->setObjectName(QString("id%1").arg(id));
  action->setEnabled(enabled);
  commands_[id] = action;
  return action;
}

QAction* CMainFrame::Command(int id) const {
  const auto it = commands_.find(id);
  return it == commands_.end() ? nullptr : it->second;
}

void CMainFrame::CreateCommands() {
  // Commands whose windows are not part of QV yet rest disabled.
  AddCommand(kFileNew, "&New\tCtrl+N", false)->setIcon(ThemeIcon("document-new", QStyle::SP_FileIcon));
  AddCommand(kFileOpen, "&Open...\tCtrl+O", false)->setIcon(ThemeIcon("document-open", QStyle::SP_DialogOpenButton));
  AddCommand(kFileSave, "&Save\tCtrl+S", false)->setIcon(ThemeIcon("document-save", QStyle::SP_DialogSaveButton));
  AddCommand(kPrintSetup, "P&rint Setup...", false);
  AddCommand(kPrint, "&Print...\tCtrl+P", false)->setIcon(ThemeIcon("document-print", QStyle::SP_FileDialogDetailedView));
  AddCommand(kCut, "Cu&t\tCtrl+X", false)->setIcon(ThemeIcon("edit-cut", QStyle::SP_TrashIcon));
  AddCommand(kCopy, "&Copy\tCtrl+C", false)->setIcon(ThemeIcon("edit-copy", QStyle::SP_FileLinkIcon));
  AddCommand(kPaste, "&Paste\tCtrl+V", false)->setIcon(ThemeIcon("edit-paste", QStyle::SP_DialogApplyButton));
  connect(AddCommand(kExit, "E&xit"), &QAction::triggered, this, &CMainFrame::Exit);
  connect(Command(kFileNew), &QAction::triggered, this, [this] {
    if (documents_) documents_->NewDocument();
  });
  connect(Command(kFileOpen), &QAction::triggered, this, [this] {
    if (documents_) documents_->OpenWithDialog();
  });
  Command(kFileNew)->setShortcut(QKeySequence("Ctrl+N"));
  Command(kFileOpen)->setShortcut(QKeySequence("Ctrl+O"));
  CreateDocumentCommands();

  connect(AddCommand(kComPort, "&Serial COM Port..."), &QAction::triggered, this, [this] {
    if (CComSetDlg(bus_.get(), this).exec() == QDialog::Accepted) RequestRescan();
  });
  connect(AddCommand(kMainSetup, "&Main Setup..."), &QAction::triggered, this, [this] {
    if (CMainSetupDlg(settings_, this).exec() == QDialog::Accepted) RequestRescan();
  });
  connect(AddCommand(kProgramFlow, "&Program Flow", false), &QAction::triggered, this, [this] {
    ProgramFlowOptions options = flowOptions_;
    if (documents_ && documents_->EditProgramFlow(options)) flowOptions_ = options;
  });
  AddCommand(kFirmware, "FirmWare...", false);
  connect(AddCommand(kFindControllers, "&Find Controllers"), &QAction::triggered, this, &CMainFrame::RequestRescan);

  auto* online = AddCommand(kOnlineEditor, "&On-line Editor...");
  online->setIcon(ThemeIcon("utilities-terminal", QStyle::SP_ComputerIcon));
  online->setCheckable(true);
  connect(online, &QAction::triggered, this, &CMainFrame::ToggleOnlineEditor);
  auto* sets = AddCommand(kParameterSets, "Parameter &Sets...", false);
  sets->setIcon(ThemeIcon("preferences-system", QStyle::SP_FileDialogListView));
  sets->setCheckable(true);
  connect(sets, &QAction::triggered, this, [this] {
    ToggleParameterSheet(settings_.GetControllerAddress(), 0);
    UpdateCommands();
  });
  auto* profile = AddCommand(kProfile, "&Profile...", false);
  profile->setIcon(ThemeIcon("utilities-system-monitor", QStyle::SP_FileDialogInfoView));
  profile->setCheckable(true);
  connect(profile, &QAction::triggered, this, [this] {
    ToggleProfile();
    UpdateCommands();
  });
  auto* recipe = AddCommand(kRecipeTuning, "&Recipe Tuning", false);
  recipe->setIcon(ThemeIcon("applications-engineering", QStyle::SP_BrowserReload));
  recipe->setCheckable(true);
  connect(recipe, &QAction::triggered, this, [this] {
    ToggleRecipeTuning();
    UpdateCommands();
  });
  connect(AddCommand(kChecksums, "Controller &Checksums"), &QAction::triggered, this, &CMainFrame::StartChecksums);
  auto* status = AddCommand(kControllerStatus, "&Controller Status");
  status->setIcon(ThemeIcon("dialog-information", QStyle::SP_MessageBoxInformation));
  status->setCheckable(true);
  connect(status, &QAction::triggered, this, &CMainFrame::ToggleStatusWindow);
  connect(AddCommand(kMotorWizard, "&Motor setup wizard", false), &QAction::triggered, this,
          &CMainFrame::ToggleMotorSetupWizard);
  auto* poll = AddCommand(kPollList, "Poll List");
  poll->setCheckable(true);
  connect(poll, &QAction::triggered, this, &CMainFrame::TogglePollList);

  AddCommand(kHelpTopics, "&Help Topics", false);
  AddCommand(kHelpIndex, "&Index\tF1", false);
  connect(AddCommand(kInterfaceHelp, "&Interface Connection"), &QAction::triggered, this,
          [this] { CINTERFACEHELP(this).exec(); });
  connect(AddCommand(kCompany, "&Company..."), &QAction::triggered, this, [this] { CCompanyDlg(this).exec(); });
  auto* about = AddCommand(kAbout, "&About Velantro32...");
  about->setIcon(ThemeIcon("help-about", QStyle::SP_MessageBoxQuestion));
  connect(about, &QAction::triggered, this, [this] { CAboutDlg(this).exec(); });
  AddCommand(kContextHelp, "What's &This?\tShift+F1", false)->setIcon(ThemeIcon("help-contextual", QStyle::SP_TitleBarContextHelpButton));
}

void CMainFrame::CreateDocumentCommands() {
  const struct {
    int id;
    const char* text;
    const char* keys;
  } kCommands[] = {
      {kFileClose, "&Close", nullptr},        {kFileSaveAs, "Save &As...", nullptr},
      {kPrintPreview, "Print Pre&view", nullptr}, {kUndo, "&Undo\tCtrl+Z", nullptr},
      {kSelectAll, "Select &All", nullptr},   {kFind, "&Find...", nullptr},
      {kReplace, "R&eplace...", nullptr},     {kGotoLine, "&Goto Line...\tCtrl+G", "Ctrl+G"},
      {kRunGo, "R&un/Go", nullptr},           {kHalt, "&Kill/Halt", nullptr},
      {kParms, "&Parms", nullptr},            {kSend, "&Send", nullptr},
      {kGetProgram, "&Get Program", nullptr}, {kReset, "&Reset", nullptr},
      {kCompare, "Compare", nullptr},         {kTrace, "&Trace", nullptr},
  };
  for (const auto& c : kCommands) {
    QAction* action = AddCommand(c.id, c.text, false);
    if (c.keys) action->setShortcut(QKeySequence(c.keys));
  }
  Command(kTrace)->setCheckable(true);
  Command(kFileSave)->setShortcut(QKeySequence("Ctrl+S"));
  Command(kPrint)->setShortcut(QKeySequence("Ctrl+P"));
  for (const int id : kDocumentCommands)
    connect(Command(id), &QAction::triggered, this, [this, id] { DocumentCommand(id); });
}

void CMainFrame::DocumentCommand(int id) {
  if (documents_) documents_->OnCommand(id);
  UpdateCommands();
}

void CMainFrame::CreateMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  fileMenu_ = file;
  file->addActions({Command(kFileNew), Command(kFileOpen), Command(kFileClose), Command(kFileSave),
                    Command(kFileSaveAs)});
  file->addSeparator();
  file->addActions({Command(kPrint), Command(kPrintPreview), Command(kPrintSetup)});
  recentSeparator_ = file->addSeparator();
  file->addSeparator();
  file->addAction(Command(kExit));

  // The menus of an open document.
  QMenu* edit = menuBar()->addMenu("&Edit");
  edit->setObjectName("editMenu");
  edit->addActions({Command(kUndo)});
  edit->addSeparator();
  edit->addActions({Command(kCut), Command(kCopy), Command(kPaste), Command(kSelectAll)});
  edit->addSeparator();
  edit->addActions({Command(kFind), Command(kReplace), Command(kGotoLine)});
  QMenu* keys = menuBar()->addMenu("&Main Keys");
  keys->setObjectName("mainKeysMenu");
  keys->addActions({Command(kRunGo), Command(kHalt), Command(kParms), Command(kSend), Command(kGetProgram),
                    Command(kReset), Command(kCompare), Command(kTrace)});
  documentMenus_ = {edit, keys};
  for (QMenu* menu : documentMenus_) {
    menu->menuAction()->setVisible(false);
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
  }

  QMenu* view = menuBar()->addMenu("&View");
  view->setObjectName("viewMenu");

  QMenu* apps = menuBar()->addMenu("&Applications");
  apps->addActions({Command(kOnlineEditor), Command(kParameterSets), Command(kProfile), Command(kRecipeTuning)});
  apps->addSeparator();
  apps->addActions({Command(kChecksums), Command(kPollList)});

  QMenu* setup = menuBar()->addMenu("&Setup");
  setup->addActions({Command(kComPort), Command(kMainSetup), Command(kProgramFlow), Command(kFirmware)});
  setup->addSeparator();
  setup->addAction(Command(kFindControllers));

  QMenu* help = menuBar()->addMenu("&Help");
  help->addActions({Command(kHelpTopics), Command(kInterfaceHelp)});
  help->addSeparator();
  help->addActions({Command(kCompany), Command(kAbout)});
  // "&Other features" ("&BinSend", "&Motor setup wizard") is removed at once: nothing reaches it.
  for (QMenu* menu : {file, view, apps, setup, help}) connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
}

void CMainFrame::CreateBars() {
  toolbar_ = addToolBar("Toolbar");
  toolbar_->setObjectName("id128");
  toolbar_->setIconSize(QSize(32, 32));
  toolbar_->addActions({Command(kFileNew), Command(kFileOpen), Command(kFileSave)});
  toolbar_->addSeparator();
  toolbar_->addActions({Command(kCut), Command(kCopy), Command(kPaste)});
  toolbar_->addSeparator();
  toolbar_->addActions({Command(kPrint), Command(kAbout), Command(kContextHelp)});

  appBar_ = addToolBar("Applications Bar");
  appBar_->setObjectName("id277");
  appBar_->setIconSize(QSize(32, 32));
  appBar_->addActions({Command(kOnlineEditor), Command(kParameterSets), Command(kProfile), Command(kRecipeTuning),
                       Command(kControllerStatus)});

  docBar_ = new CDocumentBar(this);
  addToolBar(Qt::LeftToolBarArea, docBar_);
  connect(docBar_, &CDocumentBar::addressEdited, this, &CMainFrame::OnAddressChange);
  connect(docBar_, &CDocumentBar::checksumClicked, this, [this](bool on) {
    bus_->SetChecksumMode(currentAddress, on, nullptr);
  });
  connect(docBar_, &CDocumentBar::commandClicked, this, &CMainFrame::DocumentCommand);
  connect(docBar_->Family(), &QComboBox::activated, this, [this] {
    if (documents_ && documents_->HasActiveDocument()) documents_->OnFamilyChosen(docBar_->Family()->currentText());
  });

  const CFrameSettings::Bars& bars = settings_.GetBars();
  toolbar_->setVisible(bars.toolbar != 0);
  appBar_->setVisible(bars.appBar != 0);
  docBar_->setVisible(bars.docBar != 0);
  statusBar_->setVisible(bars.statusBar != 0);

  QMenu* view = findChild<QMenu*>("viewMenu");
  QAction* toolbarToggle = toolbar_->toggleViewAction();
  toolbarToggle->setText("&Toolbar");
  toolbarToggle->setObjectName(QString("id%1").arg(kToolbar));
  QAction* appToggle = appBar_->toggleViewAction();
  appToggle->setText("&Applications Bar");
  appToggle->setObjectName(QString("id%1").arg(kAppBar));
  QAction* docToggle = docBar_->toggleViewAction();
  docToggle->setText("Document Bar");
  docToggle->setObjectName(QString("id%1").arg(kDocBar));
  auto* statusToggle = AddCommand(kStatusBar, "&Status Bar");
  statusToggle->setCheckable(true);
  connect(statusToggle, &QAction::triggered, statusBar_, &QWidget::setVisible);
  commands_[kToolbar] = toolbarToggle;
  commands_[kAppBar] = appToggle;
  commands_[kDocBar] = docToggle;
  view->addActions({toolbarToggle, statusToggle, appToggle, docToggle});
  view->addSeparator();
  view->addAction(Command(kControllerStatus));
}

// The communication pump

void CMainFrame::ArmPump() {
  // The tick reads the line now; a notifier left on would wake for every byte.
  if (portNotifier_) portNotifier_->setEnabled(false);
  if (!destroying_) pumpTimer_->start(1);
}

void CMainFrame::PumpStep() {
  pumpTimer_->stop();
  holding_ = false;
  inPumpStep_ = true;
  const std::uint64_t now = platform::Clock().TickMs();
  const CSerialPort* polled = bus_->Port();
  const std::uint64_t receivedBefore = polled ? polled->BytesReceived() : 0;
  bus_->PollPort();
  if (!MainWindowExists()) {
    inPumpStep_ = false;
    return;
  }
  bus_->CheckTimeouts(now);
  machines_->Tick();
  inPumpStep_ = false;
  if (!MainWindowExists()) return;
  // Waking every millisecond with nothing due is most of an idle QV's cost.
  // The idle machine is always registered and ticks; the terminals' operations
  // only tick while they hold output back.
  if (bus_->IsQuiet() && machines_->TickingCount() <= 1) {
    // A controller that talks goes on at the wire's rate, the rest of a line or the next
    // line straight after the last. Nobody sees it sooner than a screen's frame, so a look
    // once a frame, or once a few more characters can have come on a slow line, finds
    // several lines at once, where each wake costs about as much as a line. A rest would
    // switch the notifier on and off again, and each switch wakes the loop once more.
    const CSerialPort* port = bus_->Port();
    if (port && port == polled && port->BytesReceived() > receivedBefore) {
      HoldForMoreOutput(std::max(kUnaskedReadMs, static_cast<int>(port->FewCharactersMs())));
      return;
    }
    Rest();
    return;
  }
  ArmPump();
}

void CMainFrame::HoldForMoreOutput(int ms) {
  // Nobody waits for output that comes unasked: it is read in a few pieces
  // a line rather than a wake a byte.
  if (portNotifier_) portNotifier_->setEnabled(false);
  resting_ = false;
  holding_ = true;
  pumpTimer_->start(ms);
}

void CMainFrame::Rest() {
  resting_ = true;
  CSerialPort* port = bus_->Port();
  const int fd = port && port->IsOpen() ? port->Handle() : -1;
  if (fd != watchedFd_) {
    // The step may run from this notifier's own signal. Its descriptor may be
    // closed already, so it watches nothing until it goes.
    if (portNotifier_) {
      portNotifier_->setEnabled(false);
      portNotifier_->deleteLater();
    }
    portNotifier_ = nullptr;
    watchedFd_ = fd;
    if (fd >= 0) {
      portNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
      connect(portNotifier_, &QSocketNotifier::activated, this, &CMainFrame::OnPortReadable);
    }
  }
  if (portNotifier_) portNotifier_->setEnabled(true);
}

void CMainFrame::OnPortReadable() {
  // Data stays readable until the step reads it, so a loop run inside a step
  // would wake here again and again: the notifier waits for the step's end.
  if (destroying_ || inPumpStep_) {
    if (portNotifier_) portNotifier_->setEnabled(false);
    return;
  }
  // The step runs at once and the notifier stays on: at 9600 baud a byte
  // comes every millisecond, and a turn of the windows before each one's step,
  // or turning the notifier off and on around it, cost more than the step.
  resting_ = false;
  PumpStep();
}

void CMainFrame::WakePump() {
  // A step that is running decides at its end; a box it opened keeps the line still.
  if (destroying_ || inPumpStep_ || !pumpTimer_) return;
  if (portNotifier_) portNotifier_->setEnabled(false);
  resting_ = false;
  if (!pumpTimer_->isActive() || holding_) pumpTimer_->start(0);
  holding_ = false;
}

void CMainFrame::OnAboutToWait() {
  // The log is whole whenever QV waits, and costs one write for all the lines since the last.
  CCommLog::Flush();
  // A box that a step opened runs a loop of its own, in which no step runs and
  // nothing is read; a line that goes away meanwhile is said all the same.
  // The loop waits here after each event, the animation's among them.
  if (inPumpStep_ && !destroying_) bus_->CheckLine();
}

bool CMainFrame::MainWindowExists() { return !destroying_; }

bool CMainFrame::PumpOneMessage() {
  // Input could close a window or delete the operation under the running step.
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  return dispatcher && dispatcher->processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool CMainFrame::IsCtrlHeld() { return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier; }

void CMainFrame::OnAnimationTick() {
  // A look at the line now and then, should a wake ever be missed.
  if (resting_) WakePump();
  statusBar_->NextPicture();
  UpdatePanes();
}

// Calls from the core

void CMainFrame::OnControllersChanged() {
  RefreshDocumentBar();
  if (onlineEditor_) onlineEditor_->RefreshController();
}

void CMainFrame::ShowControllerOutput(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    out += c;
    if (c == '\r') out += '\n';
  }
  emit controllerOutput(Latin1Text(out));
}

void CMainFrame::SetStatusText(const std::string& text) {
  if (statusBar_) statusBar_->SetMessage(Latin1Text(text));
}

// The current address

void CMainFrame::SetCurrentAddress(std::uint8_t address) {
  currentAddress = address;
  emit currentAddressChanged(address);
  docBar_->ShowAddress(address);
  docBar_->ShowChecksum(bus_->GetChecksumMode(address));
  UpdatePanes();
}

void CMainFrame::RefreshDocumentBar() {
  docBar_->Address()->setEnabled(true);
  docBar_->Checksum()->setEnabled(true);
  if (!mdi_->activeSubWindow()) {
    const std::vector<ControllerInfo> found = bus_->GetControllerList();
    if (!found.empty()) {
      SetCurrentAddress(found.front().address);
      if (profileRunning_ && profile_) profile_->SetAddress(found.front().address);
    }
  }
  docBar_->ShowChecksum(bus_->GetChecksumMode(currentAddress));
  UpdatePanes();
}

void CMainFrame::OnAddressChange() {
  const QString text = docBar_->Address()->text();
  // An address above 255 would reach another drive once cut to a byte.
  const int typed = text.toInt();
  const int value = std::min(typed, 255);
  if (typed > 255) docBar_->ShowAddress(value);
  const auto address = static_cast<std::uint8_t>(value);
  if (address == currentAddress) return;
  currentAddress = address;
  if (EqualsNoCase(bus_->GetFamily(address), "Unknown")) bus_->SendCommand(address, "", nullptr);
  emit currentAddressChanged(address);
  docBar_->ShowChecksum(bus_->GetChecksumMode(address));
  if (documents_ && documents_->HasActiveDocument()) documents_->OnAddressChange(address);
  UpdatePanes();
}

void CMainFrame::SelectFamily(const std::string& family) {
  docBar_->SelectFamily(Latin1Text(family));
}

// Commands

void CMainFrame::RequestRescan() { bus_->RequestRescan(false, true); }

void CMainFrame::StartChecksums() { (new CMachineGetChecksum(bus_.get(), currentAddress))->Start(); }

void CMainFrame::SetDocumentManager(IDocumentManager* documents) {
  documents_ = documents;
  setAcceptDrops(documents_ != nullptr);
  connect(mdi_, &QMdiArea::subWindowActivated, this, &CMainFrame::UpdateCommands, Qt::UniqueConnection);
  recentFiles_.Load();
  ShowRecentFiles();
  UpdateCommands();
}

void CMainFrame::RecentFilesChanged() {
  recentFiles_.Save();
  ShowRecentFiles();
}

void CMainFrame::ShowRecentFiles() {
  for (QAction* action : recentActions_) delete action;
  recentActions_.clear();
  const QStringList& files = recentFiles_.Files();
  QAction* before = fileMenu_->actions().at(fileMenu_->actions().indexOf(recentSeparator_) + 1);
  for (int i = 0; i < files.size(); ++i) {
    // An "&" in a name is a letter of it, not a shortcut.
    const QString shown = CRecentFileList::Abbreviated(files[i]).replace('&', "&&");
    auto* action = new QAction(QString("&%1 %2").arg(i + 1).arg(shown), this);
    action->setObjectName(QString("id%1").arg(kRecentFile1 + i));
    action->setStatusTip(files[i]);
    action->setToolTip(files[i]);
    const QString path = files[i];
    connect(action, &QAction::triggered, this, [this, path] {
      if (documents_ && !documents_->OpenDocument(path)) {
        recentFiles_.Remove(path);
        RecentFilesChanged();
      }
    });
    fileMenu_->insertAction(before, action);
    recentActions_.push_back(action);
  }
}

void CMainFrame::UpdateDocumentCommands() {
  const bool open = documents_ && documents_->HasActiveDocument();
  for (QMenu* menu : documentMenus_) menu->menuAction()->setVisible(open);
  Command(kFileNew)->setEnabled(documents_ != nullptr);
  Command(kFileOpen)->setEnabled(documents_ != nullptr);
  Command(kProgramFlow)->setEnabled(documents_ != nullptr);
  for (const int id : kDocumentCommands) {
    const IDocumentManager::CommandState state = open ? documents_->QueryCommand(id) : IDocumentManager::CommandState{};
    QAction* action = Command(id);
    action->setEnabled(state.enabled);
    if (action->isCheckable()) action->setChecked(state.checked);
    if (!state.text.isEmpty()) action->setText(state.text);
    docBar_->ShowCommand(id, state.enabled, state.checked, state.text);
  }
}

void CMainFrame::SetParameterSheetFactory(IParameterSheetFactory* factory) {
  sheetFactory_ = factory;
  onlineEditor_->RefreshController();
  UpdateCommands();
}

void CMainFrame::ToggleWindow(QWidget& window, QWidget& focus) {
  if (window.isVisible()) {
    window.hide();
  } else {
    window.showNormal();
    window.raise();
    window.activateWindow();
    focus.setFocus();
  }
  UpdateCommands();
}

void CMainFrame::ToggleOnlineEditor() { ToggleWindow(*onlineEditor_, *onlineEditor_->Terminal()); }

void CMainFrame::ToggleStatusWindow() { ToggleWindow(*statusWindow_, *statusWindow_->CommandLine()); }

void CMainFrame::TogglePollList() {
  if (pollList_) {
    delete pollList_.data();
  } else {
    pollList_ = new CDlgPollList(bus_.get(), currentAddress, this);
    pollList_->show();
  }
  UpdateCommands();
}

void CMainFrame::SetMotorSetupWizardMaker(MotorSetupWizardMaker maker) {
  wizardMaker_ = std::move(maker);
  UpdateCommands();
}

void CMainFrame::ToggleMotorSetupWizard() {
  if (wizard_) {
    CloseMotorSetupWizard();
    return;
  }
  if (!wizardMaker_) return;
  wizard_ = wizardMaker_(*this);
  if (wizard_) wizard_->show();
}

void CMainFrame::CloseMotorSetupWizard() {
  QPointer<QWidget> wizard = std::exchange(wizard_, nullptr);
  if (wizard) wizard->close();
}

void CMainFrame::MotorSetupWizardEnded() { wizard_ = nullptr; }

CDlgPollList* CMainFrame::PollList() const { return pollList_.data(); }

void CMainFrame::ClearPollListFlag() {
  pollList_ = nullptr;
  UpdateCommands();
}

void CMainFrame::InitOnlineEditorAddress() { onlineEditor_->SetAddress(currentAddress); }

void CMainFrame::ShowAtStart() {
  showMaximized();
  InitOnlineEditorAddress();
  if (!settings_.IsStatusWindowShown()) return;
  // The window system maximises the frame after this returns; centred on the
  // frame before then, the status window would cover the document bar.
  QWindow* window = windowHandle();
  if (window && !window->isExposed()) {
    window->installEventFilter(this);
    return;
  }
  ToggleStatusWindow();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  QWindow* window = windowHandle();
  if (watched == window && event->type() == QEvent::Expose && window->isExposed()) {
    window->removeEventFilter(this);
    // Once the frame has taken the exposure at its final size.
    QMetaObject::invokeMethod(
        this, [this] { if (!statusWindow_->isVisible()) ToggleStatusWindow(); }, Qt::QueuedConnection);
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::ShowParameterSheet(std::uint8_t address, int page) {
  if (!sheet_) {
    ToggleParameterSheet(address, page);
    return;
  }
  sheet_->ActivatePage(page);
  if (auto* window = dynamic_cast<QWidget*>(sheet_.get())) {
    window->raise();
    window->activateWindow();
  }
}

void CMainFrame::ToggleParameterSheet(std::uint8_t address, int page) {
  if (IParameterSheet* sheet = sheet_.get()) {
    sheet_.reset();
    parameterSheetOpen_ = false;
    sheet->DestroyWindow();
    return;
  }
  std::string family = bus_->GetFamily(address);
  std::unique_ptr<CParameters> set;
  if (!family.empty()) {
    set = bus_->CopyCommandList(address);
  } else {
    set = bus_->CreateCommandList(settings_.GetControllerFamily(), address);
    if (set) family = set->GetFamily();
  }
  if (!set) {
    platform::ShowMessage("No parameters!");
    return;
  }
  if (!sheetFactory_) return;
  IParameterSheet* sheet = sheetFactory_->CreateSheet(family, std::move(set));
  if (!sheet) return;
  parameterSheetOpen_ = true;
  sheet_ = sheet;
  sheet->ActivatePage(page);
  (new CMachineDetectController(bus_.get(), address, sheet->DetectionAnswer(), false))->Start();
}

// A sheet the frame no longer holds (the guard reads empty as soon as its
// sheet starts to go) leaves the frame's own sheet open.
void CMainFrame::ParameterSheetEnded() {
  if (sheet_) return;
  parameterSheetOpen_ = false;
  UpdateCommands();
}

void CMainFrame::SetProfileWindowMaker(IProfileWindows* maker) {
  profileWindows_ = maker;
  UpdateCommands();
}

void CMainFrame::ToggleProfile() {
  if (profileRunning_) {
    // It may go on sending for a while; the command waits until it has gone.
    if (profileEnding_) return;
    profileEnding_ = true;
    if (CMachineProfile* profile = profile_.get()) profile->Abort();
    if (!profile_) ProfileEnded();
    UpdateCommands();
    return;
  }
  profileRunning_ = true;
  auto* profile = new CMachineProfile(bus_.get(), settings_.GetControllerAddress(), *this);
  profile_ = profile;
  profile->Start();
}

void CMainFrame::SetRecipeTuningSheetMaker(RecipeTuningSheetMaker maker) {
  recipeSheetMaker_ = std::move(maker);
  UpdateCommands();
}

void CMainFrame::ToggleRecipeTuning() {
  if (CMachineReceptTuning* running = recipeTuning_.get()) {
    // It may go on sending for a while; no second one starts beside it.
    if (recipeEnding_) return;
    recipeEnding_ = true;
    running->Abort();
    if (!recipeTuning_) recipeEnding_ = false;
    UpdateCommands();
    return;
  }
  if (!recipeSheetMaker_) return;
  // Kept for the frame's life: an operation told to end may still hold it.
  ICurrentFilterWindows* windows = InstalledCurrentFilterWindows();
  if (!recipeFilterStarter_ && windows) recipeFilterStarter_ = std::make_unique<CCurrentFilterStarter>(*windows);
  auto* tuning =
      new CMachineReceptTuning(bus_.get(), settings_.GetControllerAddress(), *this, recipeFilterStarter_.get());
  recipeTuning_ = tuning;
  recipeEnding_ = false;
  tuning->Start();
}

IDolvimarSheet* CMainFrame::CreateSheet(IDolvimarOperation& operation) {
  return recipeSheetMaker_ ? recipeSheetMaker_(operation, *this) : nullptr;
}

int CMainFrame::AskNextTest(const std::string& text) {
  return recipePrompts_ ? recipePrompts_->AskNextTest(text) : IAutoTuneDialogs::kCancel;
}

void CMainFrame::RecipeTuningEnded(const CMachineReceptTuning& operation) {
  if (destroying_ || !recipeTuning_.Is(&operation)) return;
  recipeTuning_.reset();
  recipeEnding_ = false;
  UpdateCommands();
}

std::unique_ptr<IScanWindow> CMainFrame::CreateScanWindow() {
  return profileWindows_ ? profileWindows_->CreateScanWindow() : nullptr;
}

std::unique_ptr<IProfileProgress> CMainFrame::CreateProgressWindow(IScanWindow& parent) {
  return profileWindows_ ? profileWindows_->CreateProgressWindow(parent) : nullptr;
}

int CMainFrame::AskFollowingError(int limit) { return profileWindows_ ? profileWindows_->AskFollowingError(limit) : 0; }

void CMainFrame::ProfileEnded() {
  if (destroying_) return;
  profile_.reset();
  profileRunning_ = false;
  profileEnding_ = false;
  UpdateCommands();
}

void CMainFrame::OpenProgressWindow() {
  CloseProgressWindow();
  progress_ = new CModelessProgressDlg();
  // Owned by the main window, so that it stays above it.
  progress_->Create(this);
}

void CMainFrame::CloseProgressWindow() {
  if (!progress_) return;
  progress_->Destroy();
  progress_ = nullptr;
}

void CMainFrame::SetProgressPercent(int percent) {
  if (progress_) progress_->SetProgress(percent);
}

void CMainFrame::UpdateCommands() {
  if (destroying_) return;
  const std::uint8_t configured = settings_.GetControllerAddress();
  const bool tuning = bus_->HasController(configured) ? bus_->SupportsTuning(configured)
                                                      : EqualsNoCase(settings_.GetControllerFamily(), "KDV2xx");
  // An operation told to end keeps its command until it has gone.
  Command(kProfile)->setEnabled(profileWindows_ != nullptr && tuning && !profileEnding_);
  Command(kProfile)->setChecked(profileRunning_);
  const bool identified = bus_->HasController(configured) && bus_->SupportsTuning(configured);
  const bool startable = recipeSheetMaker_ && identified && !IsRecipeTuningRunning();
  Command(kRecipeTuning)->setEnabled(startable || (IsRecipeTuningRunning() && !recipeEnding_));
  Command(kRecipeTuning)->setChecked(IsRecipeTuningRunning());
  Command(kParameterSets)->setEnabled(sheetFactory_ != nullptr);
  Command(kParameterSets)->setChecked(parameterSheetOpen_);
  onlineEditor_->SetupButton()->setChecked(parameterSheetOpen_);
  Command(kOnlineEditor)->setChecked(onlineEditor_->isVisible());
  Command(kControllerStatus)->setChecked(statusWindow_->isVisible());
  Command(kPollList)->setChecked(!pollList_.isNull());
  Command(kMotorWizard)->setEnabled(static_cast<bool>(wizardMaker_));
  Command(kStatusBar)->setChecked(statusBar_->isVisible());
  UpdateDocumentCommands();
}

void CMainFrame::UpdatePanes() {
  const int line = documents_ ? documents_->CaretLine() : -1;
  statusBar_->SetLine(line < 0 ? 0 : line);
  statusBar_->SetModel(bus_->GetModel(currentAddress));
  statusBar_->SetAddress(currentAddress);
  statusBar_->SetChecksum(docBar_->Checksum()->isChecked());
}

// Closing

void CMainFrame::RecordWindowStates() {
  CFrameSettings::Bars bars;
  bars.appBar = !appBar_->isVisible() ? 0 : (appBar_->isFloating() ? 2 : 1);
  bars.toolbar = toolbar_->isVisible() ? 1 : 0;
  bars.docBar = docBar_->isVisible() ? 1 : 0;
  bars.statusBar = statusBar_->isVisible() ? 1 : 0;
  settings_.SetBars(bars);
  settings_.SetStatusWindowShown(statusWindow_->isVisible());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    RecordWindowStates();
    closing_ = true;
  }
  inCloseEvent_ = true;
  const bool documentsClosed = !documents_ || documents_->CloseAllDocuments();
  inCloseEvent_ = false;
  if (!documentsClosed) {
    event->ignore();
    return;
  }
  event->accept();
  pumpTimer_->stop();
}

void CMainFrame::CloseFrame() {
  closing_ = true;
  // A save finished inside the close's own questions: that close goes on by itself.
  if (inCloseEvent_) return;
  close();
}

void CMainFrame::Exit() {
  // The close that follows finds the frame closing and would keep what the last start loaded.
  if (!closing_) RecordWindowStates();
  // Set first: a close that waits for a program store goes on as this exit.
  closing_ = true;
  if (documents_ && documents_->HasActiveDocument() && !documents_->AbortTransfers()) return;
  CloseFrame();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (documents_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  if (OpenDroppedFiles(*event->mimeData())) event->acceptProposedAction();
}

bool CMainFrame::OpenDroppedFiles(const QMimeData& files) {
  if (!documents_) return false;
  for (const QUrl& url : files.urls())
    if (url.isLocalFile()) documents_->OpenDocument(url.toLocalFile());
  return true;
}
