/*
 * Sets up a motion scan on a controller and draws the result as two curves. OnStart checks the
 * boxes and hands them to the operation; the captured block comes back through ReceiveBlock, is
 * converted to display units and goes to Plot, which reads block_, displayMask_ and the scale
 * boxes. Profile files feed the same Plot and bring their own mask. While initialising_ is true,
 * text changes in the scale boxes do not plot. Closing stores the capture and the settings, then
 * aborts the operation instead of hiding the window.
 */
#include "tuning/windows/CScanDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QVBoxLayout>

#include "app/CFileDialog.h"
#include "app/CMainFrame.h"
#include "app/CSingleLineEdit.h"
#include "app/DialogButtons.h"
#include "app/FileNames.h"
#include "app/COnlineEdit.h"
#include "app/CRegistry.h"
#include "app/DialogUnits.h"
#include "link/CControllerBus.h"
#include "machines/CMachineCheckPositionMode.h"
#include "machines/CMachineSingleCommand.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/Files.h"
#include "platform/IQuestions.h"
#include "tuning/windows/CDoubleGraph.h"
#include "tuning/operations/CMachineProfile.h"
#include "tuning/CProfileFile.h"
#include "tuning/CProfilePlot.h"

namespace {

using B = ProfileBlock;

constexpr char kProfileFolder[] = "KDV20";
constexpr char kLastProfile[] = "/LastProfile";
const QString kFilter = QStringLiteral("Profile Files (*.dat);;All Files (*.*)");
constexpr int kSamplesMin = 10;
constexpr int kSamplesMax = 1500;

QString Id(int id) { return QStringLiteral("id%1").arg(id); }

// True when exactly two of the four low bits are set, since the graph has two curves. 6 is 4 + 2
// and passes; 8 has one bit and 7 has three, so they fail.
bool IsPair(int mask) {
  switch (mask) {
    case 3:
    case 5:
    case 6:
    case 9:
    case 10:
    case 12: return true;
    default: return false;
  }
}

}  // namespace

// The steps depend on one another. Build makes the widgets the later calls fill, LoadSettings puts
// the scales in place before ReadProfileFile plots with them, and the file's channel mask then
// overrides the curve ticks just loaded. If no last profile can be read, the ticks from the
// settings stay.
CScanDlg::CScanDlg(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
                       CBusy(this) {
  setWindowTitle(QStringLiteral("Profile Dialog"));
  setModal(false);
  // Without an owner it would keep QV running after the main window closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  // Without a main frame the address stays 0 and commandList_ stays empty; the boxes then get no
  // parameter and the arrows do nothing.
  CMainFrame* frame = CMainFrame::Instance();
  if (frame) {
    address_ = frame->Settings().GetControllerAddress();
    commandList_ = frame->Bus()->CopyCommandList(static_cast<std::uint8_t>(address_));
  }
  Build();
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
  AttachParameters();
  LoadSettings();
  // setChecked emits no clicked signal, so loading the tick did not update the distance label.
  OnRelative();
  graph_->SetGridCounts(CProfilePlot::kTimeDivisions, CProfilePlot::kValueDivisions);
  ReadProfileFile(true);
  initialising_ = false;
}

CScanDlg::~CScanDlg() = default;

void CScanDlg::Build() {
  graph_ = new CDoubleGraph(this);
  graph_->setMinimumSize(DialogUnits(*this, 250, 150));
  // Without tracking, move events arrive only while a mouse button is held; the read-out needs
  // them from a plain hover. eventFilter picks them up.
  graph_->setMouseTracking(true);
  graph_->installEventFilter(this);
  auto* left = new QVBoxLayout;
  left->addWidget(graph_, 1);
  auto* below = new QHBoxLayout;
  below->addWidget(BuildSettings(), 1);
  below->addWidget(BuildReadout());
  left->addLayout(below);
  auto* right = new QVBoxLayout;
  right->addWidget(BuildScaling());
  right->addWidget(BuildCommands());
  right->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(right);
  resize(DialogUnits(*this, 413, 274));
}

// Adds a label with its min and max boxes and returns the three pointers. The widgets start
// without a parent; the grid's group takes them over when the layout adds them. Both boxes report
// text changes to OnScaleChanged, so a scale takes effect while it is being typed.
CScanDlg::ScaleRow CScanDlg::AddScaleRow(QGridLayout* grid, int row, const QString& text, int labelId, int minId,
                                         int maxId) {
  const ScaleRow scale{new QLabel(text), new COnlineEdit, new COnlineEdit};
  scale.label->setObjectName(Id(labelId));
  scale.min->setObjectName(Id(minId));
  scale.max->setObjectName(Id(maxId));
  grid->addWidget(scale.label, row, 0);
  int column = 1;
  for (COnlineEdit* box : {scale.min, scale.max}) {
    box->setFixedWidth(DialogUnits(*this, 36, 0).width());
    connect(box, &QLineEdit::textChanged, this, &CScanDlg::OnScaleChanged);
    grid->addWidget(box, row, column++);
  }
  return scale;
}

QGroupBox* CScanDlg::BuildScaling() {
  auto* group = new QGroupBox(QStringLiteral("Scaling"), this);
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel(QStringLiteral("min.")), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("max.")), 0, 2);
  time_ = AddScaleRow(grid, 1, QStringLiteral("Time (ms)"), 1417, 1177, 1178);
  velocity_ = AddScaleRow(grid, 2, QStringLiteral("Vel. (RPM)"), 1418, 1183, 1185);
  posErr_ = AddScaleRow(grid, 3, QStringLiteral("Pos. Err."), 1419, 1187, 1189);
  corErr_ = AddScaleRow(grid, 4, QStringLiteral("Cor. Err."), 1420, 1188, 1190);
  power_ = AddScaleRow(grid, 5, QStringLiteral("Pwr (W)"), 1421, 1193, 1209);
  torque_ = AddScaleRow(grid, 6, QStringLiteral("Torq. (%)"), 1422, 1211, 1213);
  for (const ScaleRow& unused : {corErr_, power_}) {
    unused.label->setEnabled(false);
    unused.min->setEnabled(false);
    unused.max->setEnabled(false);
  }
  autoScale_ = new QCheckBox(QStringLiteral("&Auto Scale"), group);
  autoScale_->setObjectName(Id(1175));
  // setChecked does not emit clicked, so LoadSettings can set the tick without causing a plot.
  connect(autoScale_, &QCheckBox::clicked, this, &CScanDlg::Plot);
  grid->addWidget(autoScale_, 7, 0, 1, 3);
  return group;
}

QGroupBox* CScanDlg::BuildReadout() {
  auto* group = new QGroupBox(QStringLiteral("Graph readout"), this);
  auto* grid = new QGridLayout(group);
  const int nameIds[] = {1426, 1427, 1428};
  const int valueIds[] = {1425, 1423, 1424};
  const QString names[] = {QStringLiteral("Time"), QStringLiteral("Graph 1"), QStringLiteral("Graph 2")};
  for (int i = 0; i < 3; ++i) {
    readoutNames_[i] = new QLabel(names[i], group);
    readoutNames_[i]->setObjectName(Id(nameIds[i]));
    // Room for the widest name a plot gives, so naming the curves does not widen the window.
    readoutNames_[i]->setMinimumWidth(readoutNames_[i]->fontMetrics().horizontalAdvance(QStringLiteral("Position Error:")));
    readoutValues_[i] = new QLabel(QStringLiteral("0.00"), group);
    readoutValues_[i]->setObjectName(Id(valueIds[i]));
    readoutValues_[i]->setMinimumWidth(DialogUnits(*this, 40, 0).width());
    readoutValues_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(readoutNames_[i], i, 0);
    grid->addWidget(readoutValues_[i], i, 1);
  }
  grid->setRowStretch(3, 1);
  return group;
}

// Makes a value box and, when arrowsId is not 0, a pair of arrows for it. Only boxes with arrows
// enter moves_, so only they get a parameter in AttachParameters and are switched by
// SetOnlineMode. The sample time and actual position boxes pass 0 and stay read-only.
COnlineEdit* CScanDlg::AddMoveBox(int id, int arrowsId, const char* parameter) {
  auto* box = new COnlineEdit;
  box->setObjectName(Id(id));
  box->setFixedWidth(DialogUnits(*this, 40, 0).width());
  QScrollBar* arrows = nullptr;
  if (arrowsId != 0) {
    arrows = new QScrollBar(Qt::Vertical);
    arrows->setObjectName(Id(arrowsId));
    // Only the arrows count; the value never reaches an end.
    arrows->setRange(0, 2);
    arrows->setValue(1);
    arrows->setFixedHeight(box->sizeHint().height());
    moves_.push_back({box, arrows, parameter});
    // A copy, because moves_ can reallocate as later boxes are added and a captured reference
    // would then dangle.
    const MoveBox move = moves_.back();
    connect(arrows, &QScrollBar::actionTriggered, this, [this, move](int action) { OnArrow(move, action); });
  }
  return box;
}

QCheckBox* CScanDlg::AddCheck(int id, const QString& text) {
  auto* check = new QCheckBox(text);
  check->setObjectName(Id(id));
  return check;
}

QGroupBox* CScanDlg::BuildSettings() {
  auto* group = new QGroupBox(QStringLiteral("Settings"), this);
  auto* grid = new QGridLayout(group);
  vm_ = AddMoveBox(1212, 1372, "VM");
  ac_ = AddMoveBox(1214, 1373, "AC");
  load_ = AddMoveBox(1091, 1374, "LOAD");
  samples_ = AddMoveBox(1181, 1375, "SCANSN");
  distance_ = AddMoveBox(1197, 1376, "SCANDIST");
  sampleTime_ = AddMoveBox(1180, 0, nullptr);
  sampleTime_->setReadOnly(true);
  actualPos_ = AddMoveBox(1195, 0, nullptr);
  actualPos_->setReadOnly(true);
  distanceLabel_ = new QLabel(QStringLiteral("Set. Pos."));
  distanceLabel_->setObjectName(Id(1199));
  auto arrowsOf = [this](COnlineEdit* box) -> QWidget* {
    for (const MoveBox& move : moves_) {
      if (move.box == box) return move.arrows;
    }
    return nullptr;
  };
  struct Row {
    QWidget* label;
    COnlineEdit* box;
  };
  const Row column1[] = {{new QLabel(QStringLiteral("VM (RPM)")), vm_},
                         {new QLabel(QStringLiteral("AC (RPM/S)")), ac_},
                         {new QLabel(QStringLiteral("LOAD ")), load_}};
  const Row column2[] = {{new QLabel(QStringLiteral("No. samples")), samples_},
                         {new QLabel(QStringLiteral("Smp Time (ms)")), sampleTime_},
                         {distanceLabel_, distance_},
                         {new QLabel(QStringLiteral("Act. Pos.")), actualPos_}};
  // Both halves fill rows 0 to 3, the left one with three boxes and the Relative Pos. tick, so the
  // file name goes into row 4.
  int row = 0;
  for (const Row& r : column1) {
    grid->addWidget(r.label, row, 0);
    grid->addWidget(r.box, row, 1);
    grid->addWidget(arrowsOf(r.box), row++, 2);
  }
  relative_ = AddCheck(1201, QStringLiteral("Relative Pos."));
  connect(relative_, &QCheckBox::clicked, this, &CScanDlg::OnRelative);
  grid->addWidget(relative_, row, 0, 1, 3);
  row = 0;
  for (const Row& r : column2) {
    grid->addWidget(r.label, row, 3);
    grid->addWidget(r.box, row, 4);
    if (QWidget* arrows = arrowsOf(r.box)) grid->addWidget(arrows, row, 5);
    ++row;
  }
  grid->addWidget(new QLabel(QStringLiteral("File Name")), 4, 0);
  fileName_ = new CSingleLineEdit(nullptr, CSingleLineEdit::Letters::FileName);
  fileName_->setObjectName(Id(1191));
  fileName_->setReadOnly(true);
  grid->addWidget(fileName_, 4, 1, 1, 5);
  velocityCheck_ = AddCheck(1215, QStringLiteral("Velocity (RPM)"));
  posErrCheck_ = AddCheck(1217, QStringLiteral("Pos. Err. (Pulse)"));
  powerCheck_ = AddCheck(1219, QStringLiteral("Power (%)"));
  powerCheck_->setEnabled(false);
  torqueCheck_ = AddCheck(1222, QStringLiteral("Torque (%)"));
  auto* checks = new QHBoxLayout;
  for (QCheckBox* check : {velocityCheck_, posErrCheck_, powerCheck_, torqueCheck_}) checks->addWidget(check);
  grid->addLayout(checks, 5, 0, 1, 6);
  return group;
}

// Creates a command button and files it in buttons_ under its id. SetOnlineMode and EnableCommands
// index that map with operator[], which inserts a null pointer for an unknown id, so each id they
// list must be created through here or they would dereference null.
QPushButton* CScanDlg::AddButton(int id, const QString& text, void (CScanDlg::*slot)()) {
  auto* button = new QPushButton(text);
  button->setObjectName(Id(id));
  connect(button, &QPushButton::clicked, this, slot);
  buttons_[id] = button;
  return button;
}

QGroupBox* CScanDlg::BuildCommands() {
  auto* group = new QGroupBox(QStringLiteral("Commands"), this);
  auto* grid = new QGridLayout(group);
  QPushButton* start = AddButton(1174, QStringLiteral("Start"), &CScanDlg::OnStart);
  SetDefaultButton(*this, *start);
  const QPushButton* order[] = {
      start,
      AddButton(1172, QStringLiteral("Stop"), &CScanDlg::OnStop),
      AddButton(1173, QStringLiteral("Clear"), &CScanDlg::OnClear),
      AddButton(1171, QStringLiteral("Save"), &CScanDlg::OnSave),
      AddButton(1170, QStringLiteral("Open"), &CScanDlg::OnOpen),
      AddButton(1176, QStringLiteral("&Online"), &CScanDlg::OnOnline),
      AddButton(1349, QStringLiteral("&Reset"), &CScanDlg::OnReset),
      AddButton(1350, QStringLiteral("SP = 0"), &CScanDlg::OnSetPosZero),
      AddButton(1351, QStringLiteral("SZ"), &CScanDlg::OnSearchZero),
      AddButton(2, QStringLiteral("Close"), &CScanDlg::CloseWindow),
  };
  int i = 0;
  for (const QPushButton* button : order) {
    grid->addWidget(const_cast<QPushButton*>(button), i / 2, i % 2);
    ++i;
  }
  return group;
}

void CScanDlg::AttachParameters() {
  for (const MoveBox& move : moves_) {
    move.box->SetParameter(commandList_ ? commandList_->Find(move.parameter) : nullptr);
  }
}

// A value the window could not have left takes its default: a box holds an
// int, a check box 0 or 1, and the power box, which the user cannot tick, 0.
void CScanDlg::LoadSettings() {
  std::unique_ptr<QSettings> store = CRegistry::Store();
  store->beginGroup(QStringLiteral("PROFIL"));
  auto number = [&](const char* name, int fallback) {
    return CRegistry::ReadInt(*store, QString::fromLatin1(name), fallback);
  };
  auto tick = [&](const char* name, int fallback) {
    return CRegistry::ReadInt(*store, QString::fromLatin1(name), fallback, 0, 1) == 1;
  };
  vm_->SetInt(number("VM", 100));
  ac_->SetInt(number("AC", 2000));
  // The load is stored in hundredths: the default 100 gives 1.0 in the box. SaveSettings
  // multiplies by 100, so the two factors must stay equal.
  load_->SetDouble(number("LOAD", 100) / 100.0);
  time_.min->SetInt(number("MINTIME", 0));
  time_.max->SetInt(number("MAXTIME", 1000));
  velocity_.min->SetInt(number("MINVEL", 0));
  velocity_.max->SetInt(number("MAXVEL", 1000));
  posErr_.min->SetInt(number("MINPOSERROR", -1000));
  posErr_.max->SetInt(number("MAXPOSERROR", 1000));
  torque_.min->SetInt(number("MINTORQUE", -100));
  torque_.max->SetInt(number("MAXTORQUE", 100));
  autoScale_->setChecked(tick("AUTOSCALE", 0));
  samples_->SetInt(number("SAMPLESNO", 500));
  relative_->setChecked(tick("RELATIVE", 1));
  posErrCheck_->setChecked(tick("DISPOSERROR", 1));
  powerCheck_->setChecked(false);
  torqueCheck_->setChecked(tick("DISTORQUE", 0));
  velocityCheck_->setChecked(tick("DISVELOCITY", 1));
  distance_->SetInt(number("SETPOS", 1000));
}

// The key names must match those in LoadSettings, or a value falls back to its default at the next
// start. A tick converts to 1 or 0, the range LoadSettings accepts.
void CScanDlg::SaveSettings() {
  std::unique_ptr<QSettings> store = CRegistry::Store();
  store->beginGroup(QStringLiteral("PROFIL"));
  auto put = [&](const char* name, int value) { store->setValue(QString::fromLatin1(name), value); };
  put("VM", vm_->GetInt());
  put("AC", ac_->GetInt());
  put("LOAD", static_cast<int>(load_->GetFloat() * 100));
  put("MINTIME", time_.min->GetInt());
  put("MAXTIME", time_.max->GetInt());
  put("MINVEL", velocity_.min->GetInt());
  put("MAXVEL", velocity_.max->GetInt());
  put("MINPOSERROR", posErr_.min->GetInt());
  put("MAXPOSERROR", posErr_.max->GetInt());
  put("MINTORQUE", torque_.min->GetInt());
  put("MAXTORQUE", torque_.max->GetInt());
  put("AUTOSCALE", autoScale_->isChecked());
  put("SAMPLESNO", samples_->GetInt());
  put("RELATIVE", relative_->isChecked());
  put("DISPOSERROR", posErrCheck_->isChecked());
  put("DISPOWER", powerCheck_->isChecked());
  put("DISTORQUE", torqueCheck_->isChecked());
  put("DISVELOCITY", velocityCheck_->isChecked());
  put("SETPOS", distance_->GetInt());
  store->setValue(QStringLiteral("SAMPLETIME"), QString::asprintf("%6.4f", static_cast<double>(sampleTime_->GetFloat())));
  store->endGroup();
  CRegistry::Sync(*store);
}

// Shows the state in the title and opens or locks the move boxes, their arrows, the curve ticks
// and the Start, Stop, Reset, SP = 0 and SZ buttons. Clear, Save, Open, Online and Close are left
// alone, so files can still be handled offline.
void CScanDlg::SetOnlineMode(bool online) {
  online_ = online;
  setWindowTitle(QStringLiteral("Profile Dialog (Address %1 - %2)")
                     .arg(address_)
                     .arg(online ? QStringLiteral("Online") : QStringLiteral("Offline")));
  for (QWidget* w : std::initializer_list<QWidget*>{relative_, velocityCheck_, posErrCheck_, torqueCheck_,
                                                    buttons_[1351], buttons_[1350], buttons_[1349], buttons_[1174],
                                                    buttons_[1172]}) {
    w->setEnabled(online);
  }
  for (const MoveBox& move : moves_) {
    move.arrows->setEnabled(online);
    move.box->setReadOnly(!online);
  }
}

// Switches all ten buttons, including the five SetOnlineMode handles, without looking at online_.
// Whichever of the two is called last decides the state of those five.
void CScanDlg::EnableCommands(bool enable) {
  for (const int id : {1176, 1171, 1170, 1174, 1172, 1173, 2, 1349, 1350, 1351}) buttons_[id]->setEnabled(enable);
}

void CScanDlg::ShowActualPosition(int position) { actualPos_->SetInt(position); }

void CScanDlg::ShowMoveSettings(double sampleTime, int ac, int vm, double load) {
  if (online_) {
    sampleTime_->SetDouble(sampleTime);
    load_->SetDouble(load);
  } else {
    sampleTime_->SetText(QString::number(sampleTime).toStdString());
    load_->SetText(QString::number(load).toStdString());
  }
  ac_->SetInt(ac);
  vm_->SetInt(vm);
}

float CScanDlg::GetSampleTime() { return sampleTime_->GetFloat(); }

void CScanDlg::Show() {
  show();
  raise();
}

// Takes over a fresh capture. The conversion changes the member copy in place according to
// displayMask_, which OnStart sets, and must run just once per block. Files are written from the
// converted block_, which is why ReadProfileFile does not convert again.
void CScanDlg::ReceiveBlock(const ProfileBlock& block) {
  block_ = block;
  sampleTime_->SetDouble(static_cast<double>(block_.m_fSampleTime));
  ConvertProfileBlock(block_, displayMask_);
  saved_ = false;
  Plot();
}

ProfileScales CScanDlg::ReadScales() {
  auto range = [](const ScaleRow& row) { return ProfileScales::Range{row.min->GetFloat(), row.max->GetFloat()}; };
  return {range(time_), range(velocity_), range(posErr_), range(torque_), range(power_)};
}

// The casts cut the fraction toward zero, so a range of -12.7 to 12.7 shows as -12 to 12. The
// power row is not written.
void CScanDlg::WriteScales(const ProfileScales& scales) {
  auto write = [](const ScaleRow& row, const ProfileScales::Range& range) {
    row.min->SetInt(static_cast<int>(range.min));
    row.max->SetInt(static_cast<int>(range.max));
  };
  write(time_, scales.time);
  write(velocity_, scales.velocity);
  write(posErr_, scales.positionError);
  write(torque_, scales.torque);
}

// Turns a scale label red while its range is bad and back to the dialog's text colour when it is
// good. flag holds the state last shown, so the palette is touched only on a change; the flags
// start true to match the labels' normal colour.
void CScanDlg::MarkRange(bool& flag, QLabel* label, bool ok) {
  if (flag == ok) return;
  flag = ok;
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ok ? this->palette().color(QPalette::WindowText) : QColor(255, 0, 0));
  label->setPalette(palette);
}

// Builds a new CProfilePlot from the block, the mask and the scales, then passes its results to
// the boxes, labels and graph. With no samples it changes nothing. A plot that is not drawable
// still updates the labels, so a bad range turns red while the earlier curves stay.
void CScanDlg::Plot() {
  if (block_.m_nSampleCount == 0) return;
  const CProfilePlot plot(block_, displayMask_, autoScale_->isChecked(), ReadScales());
  if (plot.SawNan()) platform::ShowMessage("x NAN!!!");
  if (plot.StairCurve()) graph_->SetStairCurve(static_cast<std::uint8_t>(*plot.StairCurve()));
  if (const auto after = plot.BoxesAfter()) {
    // The boxes' change notices would plot again.
    const bool was = initialising_;
    // The old value is restored afterwards, not simply cleared, because Plot also runs from the
    // constructor, where the flag is already true and must stay so.
    initialising_ = true;
    WriteScales(*after);
    initialising_ = was;
  }
  MarkRange(timeRangeOk_, time_.label, plot.TimeOk());
  // Which label a curve marks depends on the pair. Torque with velocity: curve 1 marks velocity,
  // curve 2 torque. Torque with position error: curve 1 marks torque, curve 2 position error.
  // Velocity with position error: curve 1 marks velocity, curve 2 position error.
  if (displayMask_ == (B::kTorque | B::kPositionError)) {
    MarkRange(torqueRangeOk_, torque_.label, plot.Graph1Ok());
  } else {
    MarkRange(velocityRangeOk_, velocity_.label, plot.Graph1Ok());
  }
  if (displayMask_ == (B::kTorque | B::kVelocity)) {
    MarkRange(torqueRangeOk_, torque_.label, plot.Graph2Ok());
  } else {
    MarkRange(posErrRangeOk_, posErr_.label, plot.Graph2Ok());
  }
  if (!plot.Drawable()) return;
  // The points go into a member so that the pointer given to the graph outlives the local plot.
  points_ = plot.Points();
  const GraphRanges& r = plot.Ranges();
  graph_->SetRanges(r.xMin, r.xMax, r.y1Min, r.y1Max, r.y2Min, r.y2Max);
  graph_->SetPoints(points_.data(), static_cast<int>(points_.size()));
  graph_->SetMidpointCurve(plot.MidpointCurve());
  graph_->SetLegend1(QString::fromStdString(plot.Legend(1)));
  graph_->SetLegend2(QString::fromStdString(plot.Legend(2)));
  for (unsigned i = 0; i < 3; ++i) {
    graph_->SetReadoutName(i, QString::fromStdString(plot.ReadoutName(static_cast<int>(i))));
    readoutNames_[i]->setText(graph_->GetReadoutName(i));
  }
  graph_->update();
}

void CScanDlg::OnScaleChanged() {
  if (initialising_) return;
  Plot();
}

int CScanDlg::CheckedMask() const {
  return (torqueCheck_->isChecked() ? B::kTorque : 0) | (powerCheck_->isChecked() ? B::kPower : 0) |
         (posErrCheck_->isChecked() ? B::kPositionError : 0) | (velocityCheck_->isChecked() ? B::kVelocity : 0);
}

// Passes the settings to the operation once two curves are ticked and the sample count is in
// range; 10 and 1500 themselves are allowed. A failed check shows a message and sends nothing. The
// capture arrives later through ReceiveBlock, which converts it with the mask kept here.
void CScanDlg::OnStart() {
  if (!operation_) return;
  displayMask_ = CheckedMask();
  if (!IsPair(displayMask_)) {
    platform::ShowMessage("Two items must be selected");
    return;
  }
  const int samples = samples_->GetInt();
  if (samples > kSamplesMax || samples < kSamplesMin) {
    platform::ShowMessage("Samples must be between 10 and 1500...");
    return;
  }
  operation_->SetScanParameters(distance_->GetInt(), relative_->isChecked(), samples, sampleTime_->GetFloat(),
                                vm_->GetInt(), ac_->GetInt(), load_->GetFloat(), displayMask_);
}

void CScanDlg::OnStop() {
  if (operation_) operation_->HaltController();
}

// Empties the graph by giving it a count of zero. block_ and points_ are kept, so the next Plot,
// for instance after a scale edit, brings the curves back, and Save still writes the capture.
void CScanDlg::OnClear() {
  const ProfileScales s = ReadScales();
  graph_->SetRanges(s.time.min, s.time.max, s.velocity.min, s.velocity.max, s.power.min, s.power.max);
  graph_->SetPoints(points_.data(), 0);
  graph_->update();
}

void CScanDlg::OnRelative() {
  distanceLabel_->setText(relative_->isChecked() ? QStringLiteral("Rel. Pos.") : QStringLiteral("Set. Pos."));
}

void CScanDlg::OnOnline() {
  if (CMainFrame* frame = CMainFrame::Instance()) frame->ToggleOnlineEditor();
}

void CScanDlg::OnReset() {
  if (CMainFrame* frame = CMainFrame::Instance()) frame->Bus()->Reset(static_cast<std::uint8_t>(address_), nullptr);
}

void CScanDlg::OnSetPosZero() {
  if (CMainFrame* frame = CMainFrame::Instance()) frame->Bus()->SetPos(static_cast<std::uint8_t>(address_), 0, nullptr);
}

void CScanDlg::OnSearchZero() {
  CMainFrame* frame = CMainFrame::Instance();
  if (!frame) return;
  const auto address = static_cast<std::uint8_t>(address_);
  // The SZ command is only prepared here and handed to the position mode check, which is what gets
  // started.
  auto* command = new CMachineSingleCommand(frame->Bus(), address);
  command->SetCommand("SZ");
  (new CMachineCheckPositionMode(frame->Bus(), address, command))->Start();
}

// Steps a value through its parameter: the box text goes in, the parameter steps, and its text
// comes back. Page clicks and drags are ignored. On a vertical bar the upper arrow is
// SliderSingleStepSub and passes true to Step.
void CScanDlg::OnArrow(const MoveBox& move, int action) {
  // actionTriggered comes before the bar takes over its new position, so setting 1 here puts it
  // back in the middle.
  move.arrows->setValue(1);
  if (action != QAbstractSlider::SliderSingleStepSub && action != QAbstractSlider::SliderSingleStepAdd) return;
  CParameter* parameter = commandList_ ? commandList_->Find(move.parameter) : nullptr;
  if (!parameter) return;
  parameter->SetFromText(move.box->GetText());
  parameter->Step(action == QAbstractSlider::SliderSingleStepSub);
  move.box->SetText(parameter->GetText());
}

bool CScanDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == graph_ && event->type() == QEvent::MouseMove) {
    ShowReadout(static_cast<QMouseEvent*>(event)->position().toPoint().x());
  }
  return QDialog::eventFilter(watched, event);
}

void CScanDlg::ShowReadout(int x) {
  // The present texts go in as starting values, so a field ReadoutAt leaves alone keeps what it
  // showed. When it returns false, the labels stay unchanged.
  CDoubleGraph::Readout readout{readoutValues_[0]->text(), readoutValues_[1]->text(), readoutValues_[2]->text()};
  if (!graph_->ReadoutAt(x, readout)) return;
  readoutValues_[0]->setText(readout.time);
  readoutValues_[1]->setText(readout.value1);
  readoutValues_[2]->setText(readout.value2);
}

// GetAppFolder must end with a separator, since none is added here: "/app/" gives "/app/KDV20".
// Without a main frame the path is relative to the working directory.
std::string CScanDlg::ProfileFolder() const {
  CMainFrame* frame = CMainFrame::Instance();
  return (frame ? frame->GetAppFolder() : std::string()) + kProfileFolder;
}

std::string CScanDlg::LastProfilePath() const { return ProfileFolder() + kLastProfile; }

// Starts in the profile folder from the settings and stores the folder of the chosen file there.
// Returns an empty string when the user cancels, and both callers then stop.
std::string CScanDlg::AskPath(bool save) {
  CMainFrame* frame = CMainFrame::Instance();
  CFileDialog dialog(this, save ? QStringLiteral("Save As") : QStringLiteral("Open"),
                     frame ? PathText(frame->Settings().GetProfilePath()) : QString(), kFilter);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setDefaultSuffix(QStringLiteral("dat"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const std::string path = PathBytes(dialog.selectedFiles().first());
  // Keeps the text up to and including the last slash: "/data/run.dat" gives "/data/". With no
  // slash, npos + 1 wraps to 0 and the folder is empty.
  if (frame) frame->Settings().SetProfilePath(path.substr(0, path.rfind('/') + 1));
  return path;
}

// A success sets saved_, the automatic write included; a failure shows a message and leaves saved_
// as it was.
bool CScanDlg::WriteProfileFile(bool automatic) {
  const std::string path = automatic ? LastProfilePath() : AskPath(true);
  if (path.empty()) return false;
  // A program folder without its KDV20 folder is no reason to lose the capture.
  if (automatic) platform::CreateFolder(ProfileFolder());
  std::error_code error;
  if (!CProfileFile::Write(path, block_, error)) {
    platform::ShowFileFailure(CProfileFile::kCannotWrite, path, error);
    return false;
  }
  fileName_->setText(QFileInfo(PathText(path)).completeBaseName());
  saved_ = true;
  return true;
}

// Reads a file into block_ and plots it. displayMask_ and the curve ticks follow the file's
// channels and must be set before Plot, which picks the curves by the mask. A last profile that
// cannot be opened is passed over in silence, while a wrong length or a value out of range is
// reported in both modes.
void CScanDlg::ReadProfileFile(bool automatic) {
  const std::string path = automatic ? LastProfilePath() : AskPath(false);
  if (path.empty()) return;
  std::string reason;
  switch (CProfileFile::Read(path, block_, &reason)) {
    case CProfileFile::ReadResult::CannotOpen:
      if (!automatic) TellAboutFile("Cannot open file " + path + ".\r\n" + reason, platform::Icon::Warning);
      return;
    case CProfileFile::ReadResult::WrongLength: platform::ShowMessage(CProfileFile::kWrongLength); return;
    case CProfileFile::ReadResult::OutOfRange: platform::ShowMessage(CProfileFile::kOutOfRange); return;
    case CProfileFile::ReadResult::Ok: break;
  }
  fileName_->setText(automatic ? QString() : QFileInfo(PathText(path)).completeBaseName());
  displayMask_ = block_.m_nChannelMask;
  torqueCheck_->setChecked(displayMask_ & B::kTorque);
  posErrCheck_->setChecked(displayMask_ & B::kPositionError);
  velocityCheck_->setChecked(displayMask_ & B::kVelocity);
  Plot();
}

// Stores the last profile, then the settings, then asks about unsaved data, and aborts the
// operation last. Cancel, or a save that fails or is cancelled, returns early: the operation goes
// on, though the settings are already stored. Without an operation only the last profile is
// written.
void CScanDlg::CloseWindow() {
  // An empty window would replace the last capture with nothing.
  if (block_.m_nSampleCount > 0) WriteProfileFile(true);
  if (!operation_) return;
  SaveSettings();
  // A successful automatic write has already set saved_, so the question follows a failed one or a
  // received block without samples.
  if (!saved_) {
    const platform::Answer answer = platform::Questions().Ask("Data not saved !\rSave data now ?", "Velantro32",
                                                              platform::Buttons::YesNoCancel, platform::Icon::Question);
    if (answer == platform::Answer::Cancel) return;
    if (answer == platform::Answer::Yes && !WriteProfileFile(false)) return;
  }
  operation_->Abort();
}

// Ignoring the event stops Qt from hiding the window by itself, so a Cancel in CloseWindow can
// keep it open.
void CScanDlg::closeEvent(QCloseEvent* event) {
  event->ignore();
  CloseWindow();
}
