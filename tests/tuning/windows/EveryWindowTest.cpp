// Every window of QV, opened as QV opens it, at its first size and the
// default font: its title, labels, buttons and boxes show their text whole,
// and Tab goes through its controls in the order they are seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include "app/CAboutDlg.h"
#include "app/CComSetDlg.h"
#include "app/CCompanyDlg.h"
#include "app/CDlgPollList.h"
#include "app/CDlgPollListAdd.h"
#include "app/CINTERFACEHELP.h"
#include "app/CMainFrame.h"
#include "app/CMainSetupDlg.h"
#include "app/CMessageBoxQuestions.h"
#include "app/CModelessProgressDlg.h"
#include "app/COnlineEditor.h"
#include "app/CParameterWriteDialogs.h"
#include "app/CParametersErrorDialog.h"
#include "app/CRS232Help.h"
#include "app/CRS485HELP.h"
#include "app/CSaveResetDlg.h"
#include "app/CStatusDlg.h"
#include "app/CWindowRules.h"
#include "document/IGetProgramLines.h"
#include "document/ISendProgramProgress.h"
#include "document/windows/CDlgGetProgram.h"
#include "document/windows/CDocumentManager.h"
#include "document/windows/CFindReplaceDlg.h"
#include "document/windows/CGetOrKeepDlg.h"
#include "document/windows/CGotoLineDlg.h"
#include "document/windows/CProgFlowDlg.h"
#include "document/windows/CProgSentDlg.h"
#include "document/windows/CProgSentSaveOnline.h"
#include "document/windows/CQVChildFrame.h"
#include "document/windows/CQVView.h"
#include "document/windows/CSendProgramProgressDlg.h"
#include "document/windows/CSendWithProgramDlg.h"
#include "document/windows/CTransferWindows.h"
#include "link/CControllerBus.h"
#include "setup/windows/CDlgKdv2xManInit.h"
#include "setup/windows/CDlgTQx3x.h"
#include "setup/windows/CKDV20Dlg.h"
#include "setup/windows/CKDV20PageBase.h"
#include "setup/windows/CMotorSetupWizardSheet.h"
#include "setup/windows/CSetupSheetFactory.h"
#include "setup/windows/CSheetButtons.h"
#include "setup/windows/KDV20Pages.h"
#include "tests/document/windows/DocumentHarness.h"
#include "tests/tuning/windows/DolvimarWizardKit.h"
#include "tests/sim/SimKdv2x.h"
#include "tuning/windows/CAdvancedTuneDlg.h"
#include "tuning/windows/CAutoTuneDialogs.h"
#include "tuning/windows/CCorrectionFactorDlg.h"
#include "tuning/windows/CCurrentFilterWindows.h"
#include "tuning/windows/CEditRecipeDlg.h"
#include "tuning/windows/CFlwErrDlg.h"
#include "tuning/windows/CKDV20DolvimarSheet.h"
#include "tuning/windows/CKDV20NewRCPProjectSheet.h"
#include "tuning/windows/COkCancelAlwaysDlg.h"
#include "tuning/windows/COptimizeCurrentFilterDlg.h"
#include "tuning/windows/CProfileProgressDlg.h"
#include "tuning/windows/CProfileWindowMaker.h"
#include "tuning/windows/CReportViewDlg.h"
#include "tuning/windows/CSaveResetTuneDLG.h"
#include "tuning/windows/CScanDlg.h"
#include "tuning/windows/DolvimarSheetMaker.h"
#include "tuning/windows/KDV20TuningPages.h"

namespace {

// The fixture attaches a controller at address 0 only, so nothing answers at this one.
constexpr int kTQx3xAddress = 3;

template <typename T>
T* TopLevel() {
  // Finds windows whose opener does not hand them back. It gives the first of the type, or null,
  // so one window of a type should be open at a time.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<T*>(w)) return found;
  }
  return nullptr;
}

// The frame on a line with a KDV2x and a TQx3x, with documents and every window maker QV installs.
class EveryWindow : public ::testing::Test {
public:
  // The page maker is a global and is set before the frame starts. Frame() needs a started frame,
  // so the factories can only be installed after Start.
  void SetUp() override {
    SetKDV20TuningPageMaker(CreateKDV20TuningPage);
    d.h.line.Attach(kdv);
    ASSERT_TRUE(d.Start());
    Frame().SetParameterSheetFactory(&sheets);
    Frame().SetProfileWindowMaker(&profileWindows);
    Frame().SetMotorSetupWizardMaker([](CMainFrame& f) { return new CMotorSetupWizardSheet("Hello", &f, 0); });
  }
  // Every window goes before the frame. Many have the frame as parent, and Qt deletes children
  // with their parent, so destroying the frame first would leave the owned pointers to delete them
  // a second time. The global page maker is taken back last.
  void TearDown() override {
    if (recipeSheet) recipeSheet->DestroyWindow();
    filterProgress.reset();
    sendProgress.reset();
    lineCount.reset();
    sheetButtons.DestroyProgress();
    owned.clear();
    // The frame is missing when SetUp stopped at its start, so it is tested before use.
    if (d.h.frame) Frame().SetParameterSheetFactory(nullptr);
    d.h.frame.reset();
    SetKDV20TuningPageMaker(nullptr);
  }

  CMainFrame& Frame() { return *d.h.frame; }
  // A dialog QV runs modally, shown here without its own event loop.
  QWidget* Keep(QWidget* window) {
    // The list deletes the window in TearDown. A window deleted this way takes itself off its
    // parent, so the parent does not delete it again.
    owned.emplace_back(window);
    return window;
  }
  template <typename T>
  QWidget* Wait() {
    // Some windows appear only after traffic with the controller, so the event loop runs until one
    // of type T is visible. If the time runs out, the result may be null, which Look reports.
    d.h.RunUntil([] { return TopLevel<T>() && TopLevel<T>()->isVisible(); }, 20000);
    return TopLevel<T>();
  }

  apptest::DocumentHarness d;
  sim::SimKdv2x kdv{"KDV20P", 0};
  CSetupSheetFactory sheets;
  CProfileWindowMaker profileWindows;
  dolvimartest::RecordingOperation recipeOperation;
  IDolvimarSheet* recipeSheet = nullptr;
  std::vector<std::unique_ptr<QWidget>> owned;
  CTransferWindows transfer;
  CSheetButtons sheetButtons;
  std::unique_ptr<ICurrentFilterProgress> filterProgress;
  std::unique_ptr<ISendProgramProgress> sendProgress;
  std::unique_ptr<IGetProgramLines> lineCount;
};

// One of open and ask is set, and Look chooses by ask. The legend is both the test's name and the
// key for WindowNamed, so it has to be unique and made of letters, digits and underscores.
struct WindowCase {
  const char* legend;
  std::function<QWidget*(EveryWindow&)> open;
  // Or a window QV runs modally: asked as its operation asks, looked at while
  // it is open, then closed.
  std::function<void(EveryWindow&)> ask = nullptr;
};

WindowCase Modal(const char* legend, std::function<void(EveryWindow&)> ask) { return {legend, nullptr, std::move(ask)}; }

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.legend; }

// The doubled sign is parked as a control character while the single ones are removed. "Save &&
// &Close" becomes "Save \x01 Close" and then "Save & Close".
QString Shown(QString text) {
  // A mnemonic's '&' does not show; a doubled one shows once.
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove('&');
  text.replace(QChar(1), QChar('&'));
  return text;
}

// Class and object name together, so a failure points to the control even when several show the
// same text.
std::string Name(const QWidget& w) {
  return std::string(w.metaObject()->className()) + " " + w.objectName().toStdString();
}

std::string Place(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
         std::to_string(r.y());
}

// A text where its control draws it, and the room the control has for it,
// both in the control's own coordinates.
struct DrawnText {
  const QWidget& control;
  QString text;
  QRect at;
  QRect room;
};

// Whole when it lies in its control's room and, mapped up, inside the visible
// area (the contents rectangle) of every widget that holds the control, up to
// its window: a group box, a scroll area's viewport, a page, the window.
void CheckWhole(const DrawnText& drawn, std::vector<std::string>& clipped) {
  // Adds one entry at most, for the first thing that cuts the text, so a text is not reported
  // again for each holder further out.
  const std::string it = Name(drawn.control) + " \"" + drawn.text.toStdString() + "\" ";
  if (!drawn.room.contains(drawn.at)) {
    clipped.push_back(it + Place(drawn.at) + " > " + Place(drawn.room));
    return;
  }
  const QWidget* window = drawn.control.window();
  for (const QWidget* holder = drawn.control.parentWidget(); holder; holder = holder->parentWidget()) {
    // The text's rectangle is moved into the holder's coordinates on each step up. Its size stays,
    // as widgets are not scaled.
    const QRect at(drawn.control.mapTo(holder, drawn.at.topLeft()), drawn.at.size());
    if (!holder->contentsRect().contains(at)) {
      clipped.push_back(it + "cut by " + Name(*holder) + ": " + Place(at) + " outside " +
                        Place(holder->contentsRect()));
      return;
    }
    // The walk ends at the control's window. The parent of a dialog is another window, which does
    // not cut it.
    if (holder == window) return;
  }
}

// The size is not reduced to the room. A text 80 wide in a room 60 wide gives a rectangle that
// sticks out by 20, and this is what CheckWhole finds. The layout direction mirrors left and right
// as the control itself does.
QRect Placed(const QWidget& control, Qt::Alignment alignment, const QSize& size, const QRect& room) {
  return QStyle::alignedRect(control.layoutDirection(), alignment, size, room);
}

QSize PlainTextSize(const QFontMetrics& metrics, const QString& text, int flags = 0) {
  // Room far beyond any real text, so the measured size is what the text wants and not what it was
  // squeezed into.
  constexpr int kAnyRoom = 100000;
  return metrics.boundingRect(QRect(0, 0, kAnyRoom, kAnyRoom), flags | Qt::TextExpandTabs, text).size();
}

void CheckLabel(const QLabel& label, std::vector<std::string>& clipped) {
  // A label that shows a picture or nothing has no text to cut.
  if (label.text().isEmpty() || !label.pixmap().isNull()) return;
  // The text is drawn inside the frame and also inside the label's own margin.
  const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
  // The same decision QLabel makes in automatic mode. Measured as plain text, the tags would count
  // towards the width.
  const bool rich = label.textFormat() == Qt::RichText ||
                    (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
  QSize needed;
  if (label.wordWrap()) {
    // The lines wrap at the room's width; what they need beyond it is height.
    needed = QSize(room.width(), label.heightForWidth(label.width()) - (label.height() - room.height()));
  } else if (rich) {
    QTextDocument document;
    document.setDefaultFont(label.font());
    // A text document has a margin of its own by default, which would make the text look larger
    // than the label draws it.
    document.setDocumentMargin(0);
    document.setHtml(label.text());
    // Rounded up, as part of a pixel still needs a whole one.
    needed = QSize(static_cast<int>(std::ceil(document.idealWidth())),
                   static_cast<int>(std::ceil(document.size().height())));
  } else {
    // A label shows an ampersand as a mnemonic only when it has a buddy. Otherwise the sign is
    // drawn and takes its width.
    needed = PlainTextSize(label.fontMetrics(), label.text(), label.buddy() ? Qt::TextShowMnemonic : 0);
  }
  CheckWhole({label, label.text(), Placed(label, label.alignment(), needed, room), room}, clipped);
}

void CheckButton(const QAbstractButton& button, std::vector<std::string>& clipped) {
  if (button.text().isEmpty()) return;
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  option.icon = button.icon();
  option.iconSize = button.iconSize();
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  // Push buttons centre their text. Check boxes and radio buttons draw it from the left, beside
  // the indicator, and have their own contents rectangle in the style.
  Qt::Alignment alignment = Qt::AlignCenter;
  if (qobject_cast<const QCheckBox*>(&button)) contents = QStyle::SE_CheckBoxContents;
  if (qobject_cast<const QRadioButton*>(&button)) contents = QStyle::SE_RadioButtonContents;
  if (contents != QStyle::SE_PushButtonContents) alignment = Qt::AlignLeft | Qt::AlignVCenter;
  // Buttons of other kinds, neither push button nor check box nor radio button, are not measured.
  if (!qobject_cast<const QPushButton*>(&button) && contents == QStyle::SE_PushButtonContents) return;
  // The style is asked for the room, since it knows the frame or the indicator that it draws
  // around or beside the text.
  const QRect room = button.style()->subElementRect(contents, &option, &button);
  QSize needed = PlainTextSize(button.fontMetrics(), button.text(), Qt::TextShowMnemonic);
  // An icon shares the room with the text, so its width and a gap of 4 are added.
  if (!button.icon().isNull()) needed.rwidth() += button.iconSize().width() + 4;
  CheckWhole({button, button.text(), Placed(button, alignment, needed, room), room}, clipped);
}

void CheckGroupBox(const QGroupBox& box, std::vector<std::string>& clipped) {
  if (box.title().isEmpty()) return;
  // A title 100 wide needs 116. With a check box whose indicator is 13 wide it needs 116 + 13 + 4
  // = 133.
  int needed = box.fontMetrics().horizontalAdvance(Shown(box.title())) + 16;
  if (box.isCheckable()) needed += box.style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
  if (needed > box.width()) {
    clipped.push_back(Name(box) + " \"" + box.title().toStdString() + "\" " + std::to_string(needed) + " > " +
                      std::to_string(box.width()));
    // A title too wide for the box is already reported, and placing it as well would only report
    // it twice.
    return;
  }
  QStyleOptionGroupBox option;
  option.initFrom(&box);
  option.text = box.title();
  option.textAlignment = box.alignment();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  if (box.isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
  if (box.isFlat()) option.features |= QStyleOptionFrame::Flat;
  const QRect title = box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
  // Checked against the whole box and not its contents rectangle, as the title stands on the
  // frame, above the contents.
  CheckWhole({box, box.title(), title, box.rect()}, clipped);
}

void CheckComboBox(const QComboBox& combo, std::vector<std::string>& clipped) {
  QStyleOptionComboBox option;
  option.initFrom(&combo);
  option.editable = combo.isEditable();
  option.subControls = QStyle::SC_All;
  const QRect room =
      combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
  int widest = 0;
  // Every item is measured and not only the current one, since the user may choose any of them.
  for (int i = 0; i < combo.count(); ++i) {
    const int needed = combo.fontMetrics().horizontalAdvance(combo.itemText(i));
    widest = std::max(widest, needed);
    if (needed > room.width()) {
      clipped.push_back(Name(combo) + " item \"" + combo.itemText(i).toStdString() + "\" " + std::to_string(needed) +
                        " > " + std::to_string(room.width()));
    }
  }
  // With an item too wide the fault is already listed, and with no text there is nothing to place.
  if (widest == 0 || widest > room.width()) return;
  // The widest item stands for all. The height is held to the room's, so here only the width and
  // the holders around the combo box can cut it.
  const QSize needed(widest, std::min(combo.fontMetrics().height(), room.height()));
  CheckWhole({combo, combo.currentText(), Placed(combo, Qt::AlignLeft | Qt::AlignVCenter, needed, room), room},
             clipped);
}

// w shows in window, not in a window of its own inside it.
bool ShowsIn(const QWidget& w, const QWidget& window) {
  // findChildren also goes into dialogs that have the window as parent. Their controls are placed
  // in a window of their own and must not be measured against this one.
  const QWidget* at = &w;
  while (at != &window && !at->isWindow()) at = at->parentWidget();
  return at == &window;
}

// What the visible part of window cuts off.
std::vector<std::string> ClippedTexts(QWidget& window) {
  std::vector<std::string> clipped;
  // A document window inside the frame is no window to Qt, so its title is not measured here.
  if (window.isWindow() && CWindowRules::TitleWidth(window.windowTitle()) > window.width()) {
    clipped.push_back("the title \"" + window.windowTitle().toStdString() + "\" in " + std::to_string(window.width()));
  }
  for (QWidget* w : window.findChildren<QWidget*>()) {
    // Controls on pages behind the current one are skipped. ForEachPage brings these pages to the
    // front in turn.
    if (!w->isVisibleTo(&window) || !ShowsIn(*w, window)) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) CheckLabel(*label, clipped);
    if (auto* button = qobject_cast<QAbstractButton*>(w)) CheckButton(*button, clipped);
    if (auto* box = qobject_cast<QGroupBox*>(w)) CheckGroupBox(*box, clipped);
    if (auto* combo = qobject_cast<QComboBox*>(w)) CheckComboBox(*combo, clipped);
  }
  return clipped;
}

// Each page of a sheet, wizard or stack as it shows in turn.
template <typename Visit>
void ForEachPage(QWidget& window, const Visit& visit) {
  const QList<QStackedWidget*> stacks = window.findChildren<QStackedWidget*>();
  int pages = 1;
  for (const QStackedWidget* stack : stacks) pages = std::max(pages, stack->count());
  for (int page = 0; page < pages; ++page) {
    for (QStackedWidget* stack : stacks) {
      if (page < stack->count()) stack->setCurrentIndex(page);
    }
    // Turning a page only posts the request for a new layout. Without handling it now, the visit
    // would measure places that are about to change.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    visit(page);
  }
}

const WindowCase kWindows[] = {
    {"MainWindow",
     [](EveryWindow& t) -> QWidget* {
       // Narrower than the screen, as a window that is not maximised is.
       t.Frame().resize(800, 600);
       t.Frame().show();
       return &t.Frame();
     }},
    {"DocumentWindow",
     [](EveryWindow& t) -> QWidget* {
       t.Frame().show();
       t.d.documents->NewDocument();
       return t.d.Window();
     }},
    {"OnlineEditor",
     [](EveryWindow& t) -> QWidget* {
       t.Frame().ToggleOnlineEditor();
       return t.Frame().OnlineEditor();
     }},
    {"ControllerStatus",
     [](EveryWindow& t) -> QWidget* {
       t.Frame().ToggleStatusWindow();
       return t.Frame().StatusWindow();
     }},
    {"PollList",
     [](EveryWindow& t) -> QWidget* {
       t.Frame().TogglePollList();
       return t.Frame().PollList();
     }},
    {"PollListAdd", [](EveryWindow& t) { return t.Keep(new CDlgPollListAdd(&t.Frame())); }},
    {"KDV2xxSheet",
     [](EveryWindow& t) {
       // Address 0 is where the simulated controller sits, so this sheet opens on one that
       // answers.
       t.Frame().ToggleParameterSheet(0, 0);
       return t.Wait<CKDV20Dlg>();
     }},
    {"TQx3xSheet",
     [](EveryWindow& t) {
       // Offline: no controller answers there.
       t.Frame().Settings().SetControllerFamily("TQN3x");
       t.Frame().ToggleParameterSheet(kTQx3xAddress, 0);
       return t.Wait<CDlgTQx3x>();
     }},
    {"ProfileWindow",
     [](EveryWindow& t) {
       t.Frame().ToggleProfile();
       return t.Wait<CScanDlg>();
     }},
    {"ProfileProgress",
     [](EveryWindow& t) -> QWidget* {
       t.Frame().ToggleProfile();
       // The progress window is a child of the profile window, so it is searched for there and not
       // among the top-level windows.
       QWidget* profile = t.Wait<CScanDlg>();
       return profile ? profile->findChild<CProfileProgressDlg*>() : nullptr;
     }},
    {"FollowingErrorLimit", [](EveryWindow& t) { return t.Keep(new CFlwErrDlg(32767, &t.Frame())); }},
    {"RecipeTuningWizard",
     [](EveryWindow& t) -> QWidget* {
       // The sheet is kept in the fixture, since TearDown has to destroy it through its interface,
       // and the operation is told of it before it is shown.
       t.recipeSheet = CreateDolvimarSheet(t.recipeOperation, t.Frame());
       t.recipeOperation.sheet = t.recipeSheet;
       t.recipeSheet->Show();
       return TopLevel<CKDV20DolvimarSheet>();
     }},
    {"NewRecipeProject", [](EveryWindow& t) { return t.Keep(new CKDV20NewRCPProjectSheet("Hej", &t.Frame(), 0)); }},
    {"MotorSetupWizard",
     [](EveryWindow& t) -> QWidget* {
       t.Frame().ToggleMotorSetupWizard();
       return t.Frame().MotorSetupWizard();
     }},
    {"SerialPort", [](EveryWindow& t) { return t.Keep(new CComSetDlg(t.Frame().Bus(), &t.Frame())); }},
    {"MainSetup", [](EveryWindow& t) { return t.Keep(new CMainSetupDlg(t.Frame().Settings(), &t.Frame())); }},
    {"ProgramFlow", [](EveryWindow& t) { return t.Keep(new CProgFlowDlg(&t.Frame())); }},
    {"About", [](EveryWindow& t) { return t.Keep(new CAboutDlg(&t.Frame())); }},
    {"Company", [](EveryWindow& t) { return t.Keep(new CCompanyDlg(&t.Frame())); }},
    {"InterfaceConnection", [](EveryWindow& t) { return t.Keep(new CINTERFACEHELP(&t.Frame())); }},
    {"RS232Help", [](EveryWindow& t) { return t.Keep(new CRS232Help(&t.Frame())); }},
    {"RS485Help", [](EveryWindow& t) { return t.Keep(new CRS485HELP(&t.Frame())); }},
    {"ParameterTransferProgress",
     [](EveryWindow& t) -> QWidget* {
       t.Frame().OpenProgressWindow();
       t.Frame().ProgressWindow()->m_Message->setText(QStringLiteral("Saving active document!"));
       return t.Frame().ProgressWindow();
     }},
    {"ParameterErrors", [](EveryWindow& t) { return t.Keep(new CParametersErrorDialog(&t.Frame())); }},
    {"SendSetupParameters", [](EveryWindow& t) { return t.Keep(new CSaveResetDlg(&t.Frame())); }},
    {"GotoLine", [](EveryWindow& t) { return t.Keep(new CGotoLineDlg(&t.Frame())); }},
    {"FindReplace",
     [](EveryWindow& t) -> QWidget* {
       t.Frame().show();
       t.d.documents->NewDocument();
       return CFindReplaceDlg::Open(*t.d.View(), true);
     }},
    {"Find",
     [](EveryWindow& t) -> QWidget* {
       t.Frame().show();
       t.d.documents->NewDocument();
       return CFindReplaceDlg::Open(*t.d.View(), false);
     }},
    {"FindThenReplace",
     [](EveryWindow& t) -> QWidget* {
       t.Frame().show();
       t.d.documents->NewDocument();
       // The replace form is opened on a view for which the find form was opened just before, the
       // way a user goes from one to the other.
       CFindReplaceDlg::Open(*t.d.View(), false);
       return CFindReplaceDlg::Open(*t.d.View(), true);
     }},
    {"SendWithProgram",
     [](EveryWindow& t) {
       auto* dialog = new CSendWithProgramDlg(&t.Frame());
       // The texts depend on the direction, so the flags are set before the dialog is shown.
       // GetWithParameters below uses the same class without them.
       dialog->m_Sending = 1;
       dialog->m_WithProgram = 1;
       return t.Keep(dialog);
     }},
    {"GetWithParameters", [](EveryWindow& t) { return t.Keep(new CSendWithProgramDlg(&t.Frame())); }},
    {"ProgramSent", [](EveryWindow& t) { return t.Keep(new CProgSentDlg(&t.Frame(), QStringLiteral("Program sent"))); }},
    {"ProgramSentSaveOnline", [](EveryWindow& t) { return t.Keep(new CProgSentSaveOnline(&t.Frame())); }},
    {"GetOrKeep", [](EveryWindow& t) { return t.Keep(new CGetOrKeepDlg(&t.Frame())); }},
    {"GetProgramLines", [](EveryWindow& t) { return t.Keep(new CDlgGetProgram(&t.Frame())); }},
    {"SendProgramProgress", [](EveryWindow& t) { return t.Keep(new CSendProgramProgressDlg(&t.Frame())); }},
    {"OkCancelAlways", [](EveryWindow& t) { return t.Keep(new COkCancelAlwaysDlg(&t.Frame())); }},
    {"SaveResetTune", [](EveryWindow& t) { return t.Keep(new CSaveResetTuneDLG(&t.Frame())); }},
    {"AdvancedTune", [](EveryWindow& t) { return t.Keep(new CAdvancedTuneDlg(16, false, &t.Frame())); }},
    {"CorrectionFactor", [](EveryWindow& t) { return t.Keep(new CCorrectionFactorDlg(&t.Frame(), 80.0F)); }},
    {"CurrentFilterProgress", [](EveryWindow& t) { return t.Keep(new COptimizeCurrentFilterDlg(&t.Frame())); }},
    {"RecipeEditor",
     [](EveryWindow& t) { return t.Keep(new CEditRecipeDlg(&t.Frame(), t.d.dir.path().toStdString() + "/")); }},
    {"ReportViewer",
     [](EveryWindow& t) { return t.Keep(new CReportViewDlg(&t.Frame(), t.d.dir.path().toStdString() + "/")); }},
    {"ManualInit", [](EveryWindow& t) { return t.Keep(new CDlgKdv2xManInit(&t.Frame())); }},
    // The windows operations open, through the window implementations they call.
    Modal("AutoTunePrompt",
          [](EveryWindow& t) {
            CAutoTuneDialogs(&t.Frame()).AskNextTest("Press OK to start next tunetest (83% complete)");
          }),
    Modal("RecipeTuningPrompt",
          [](EveryWindow& t) {
            CAutoTuneDialogs prompts(&t.Frame());
            // The frame passes the question on to these prompts, which live only in this function.
            // They are taken off again before it ends, so the frame keeps no pointer to them.
            t.Frame().SetRecipeTuningPrompts(&prompts);
            t.Frame().AskNextTest("Press OK to start tunetest no. 10 of 10");
            t.Frame().SetRecipeTuningPrompts(nullptr);
          }),
    Modal("AutoTuneSaveReset", [](EveryWindow& t) { CAutoTuneDialogs(&t.Frame()).AskSaveReset(); }),
    Modal("SaveResetVitalQuestion", [](EveryWindow& t) { CParameterWriteDialogs(&t.Frame()).AskSaveReset(true); }),
    Modal("SaveResetQuestion", [](EveryWindow& t) { CParameterWriteDialogs(&t.Frame()).AskSaveReset(false); }),
    Modal("ParametersNotSet",
          [](EveryWindow& t) {
            CParameterWriteDialogs(&t.Frame())
                .ShowNotSet("The following parameters could NOT be set in controller:",
                            {{"PPAR27=-7.9990", "E4: Unknown command"}, {"XREG1000=2147483647", "W12: Out of range"}});
          }),
    Modal("CancelledMessage",
          [](EveryWindow& t) {
            CMessageBoxQuestions(&t.Frame()).Ask("Cancelled...", "Velantro32", platform::Buttons::Ok, platform::Icon::None);
          }),
    Modal("OldFirmwareMessage",
          [](EveryWindow& t) {
            CMessageBoxQuestions(&t.Frame())
                .Ask("The controller firmware is an old version.\r\nSome parameter are not supported.\r\nThe other "
                     "parameters has been sent.\r\nFor details on which parameters was not sent see the following "
                     "dialog.",
                     "Velantro32", platform::Buttons::Ok, platform::Icon::None);
          }),
    Modal("PassiveModeQuestion",
          [](EveryWindow& t) {
            CMessageBoxQuestions(&t.Frame())
                .Ask("Optimization of current filter requires controller to be in passive mode (mode 0)", "Velantro32",
                     platform::Buttons::OkCancel, platform::Icon::Warning);
          }),
    Modal("DataNotSavedQuestion",
          [](EveryWindow& t) {
            CMessageBoxQuestions(&t.Frame())
                .Ask("Data not saved !\rSave data now ?", "Velantro32", platform::Buttons::YesNoCancel,
                     platform::Icon::Question);
          }),
    Modal("TransferChoice",
          [](EveryWindow& t) {
            // Every choice is enabled and a large register number given, so as much of the
            // window's text as possible is there to be measured.
            ITransferWindows::TransferChoiceSetup setup;
            setup.setupEnabled = setup.userRegistersEnabled = setup.xRegistersEnabled = true;
            setup.withProgram = setup.sending = true;
            setup.highestUserRegister = 1000;
            ITransferWindows::TransferChoice choice;
            t.transfer.AskTransferChoice(setup, choice);
          }),
    Modal("ProgramSentQuestion",
          [](EveryWindow& t) {
            bool runAtPowerUp = true;
            t.transfer.AskProgramSent(true, runAtPowerUp);
          }),
    Modal("ProgramReadNotice", [](EveryWindow& t) { t.transfer.ShowProgramNotice("Program read"); }),
    {"CurrentFilterProgressOfItsOperation",
     [](EveryWindow& t) -> QWidget* {
       t.filterProgress = CCurrentFilterWindows(&t.Frame()).CreateProgressWindow();
       t.filterProgress->SetStepRange(16);
       t.filterProgress->StartTimeBar();
       t.filterProgress->Show();
       // The operation sees only an interface, and the tests need the widget behind it. The cast
       // gives null if there is none, which Look reports.
       return dynamic_cast<QWidget*>(t.filterProgress.get());
     }},
    {"SendProgramProgressOfItsOperation",
     [](EveryWindow& t) {
       t.sendProgress = t.transfer.OpenProgress(nullptr);
       // The window is known here only by its interface, which the fixture keeps alive. The widget
       // is then found by its type.
       t.sendProgress->SetProgramProgress(100);
       return TopLevel<CSendProgramProgressDlg>();
     }},
    {"GetProgramProgressOfItsOperation",
     [](EveryWindow& t) {
       t.sendProgress = t.transfer.OpenProgress(nullptr);
       t.sendProgress->SetCaption(true);
       t.sendProgress->DisableParameters();
       return TopLevel<CSendProgramProgressDlg>();
     }},
    {"GetProgramLinesOfItsOperation",
     [](EveryWindow& t) {
       t.lineCount = t.transfer.OpenLineCount();
       // A number of five digits, so the line count is looked at with a wide value in it.
       t.lineCount->SetLine(65535);
       return TopLevel<CDlgGetProgram>();
     }},
    {"SheetTransferProgress",
     [](EveryWindow& t) -> QWidget* {
       t.sheetButtons.OpenProgress(&t.Frame(), "Retrieving Parameters...");
       t.sheetButtons.Progress()->SetProgress(100);
       return t.sheetButtons.Progress();
     }},
    {"DocumentGetSetupProgress",
     [](EveryWindow& t) -> QWidget* {
       t.Frame().OpenProgressWindow();
       t.Frame().ProgressWindow()->m_Message->setText(QStringLiteral("Retrieving Parameters..."));
       t.Frame().ProgressWindow()->ShowOkButton(false);
       return t.Frame().ProgressWindow();
     }},
};

// Looks at a window as it shows: a modal one inside its own event loop, which
// ends after the look.
void Look(EveryWindow& t, const WindowCase& c, const std::function<void(QWidget&)>& look) {
  if (!c.ask) {
    QWidget* window = c.open(t);
    ASSERT_NE(window, nullptr);
    // Many cases only build their window, so it is shown here. One that its opener has already
    // shown is left alone.
    if (!window->isVisible()) window->show();
    look(*window);
    return;
  }
  bool seen = false;
  // A modal window blocks the call that opens it, so the look has to come from inside its event
  // loop. A timer with interval 0 fires whenever that loop has nothing else to do.
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // The loop may turn before the dialog is up, so the timer just tries again.
    if (!dialog) return;
    // Stopped before the look, which can run events itself and would otherwise be entered a second
    // time. It also means that an ask must open just one dialog, as nobody would close the next.
    watch.stop();
    seen = true;
    // As it settles once shown: a window may size itself again then.
    QCoreApplication::sendPostedEvents();
    look(*dialog);
    // Ends the dialog's loop, so that ask returns to the line after it.
    dialog->done(QDialog::Rejected);
  });
  // Started before ask, which does not come back until the dialog is closed.
  watch.start();
  c.ask(t);
  EXPECT_TRUE(seen) << "no modal window opened";
}

const WindowCase& WindowNamed(const std::string& legend) {
  const auto* found = std::find_if(std::begin(kWindows), std::end(kWindows),
                                   [&](const WindowCase& c) { return legend == c.legend; });
  // A misspelt legend in the cases below ends its test with this message instead of reading past
  // the table.
  if (found == std::end(kWindows)) throw std::invalid_argument("no window " + legend);
  return *found;
}

class EachWindow : public EveryWindow, public ::testing::WithParamInterface<WindowCase> {
protected:
  // The member hides the free function of the same name, so the call has to be qualified.
  void Look(const std::function<void(QWidget&)>& look) { ::Look(*this, GetParam(), look); }
};

TEST_P(EachWindow, ShowsItsTitleAndEveryTextWhole) {
  Look([](QWidget& window) {
    ForEachPage(window, [&](int page) {
      // Every cut text is reported, not only the first, with pages counted from 1.
      for (const std::string& text : ClippedTexts(window)) ADD_FAILURE() << "page " << page + 1 << ": " << text;
    });
  });
}

// b comes before a where it lies: wholly above it, or in its row wholly to its left.
bool Backwards(QWidget* a, QWidget* b) {
  // The two are compared through the nearest widget that holds both, by the children of it they
  // sit in. Controls in two group boxes are thus judged by where the boxes lie, not by their own
  // rows.
  QWidget* ancestor = a->parentWidget();
  while (ancestor && !ancestor->isAncestorOf(b)) ancestor = ancestor->parentWidget();
  if (!ancestor) return false;
  QWidget* ca = a;
  while (ca->parentWidget() != ancestor) ca = ca->parentWidget();
  QWidget* cb = b;
  while (cb->parentWidget() != ancestor) cb = cb->parentWidget();
  const QRect ra = ca->geometry();
  const QRect rb = cb->geometry();
  // With a from y 40 to 59 and b from 10 to 29, 29 is less than 40 and the step from a to b goes
  // back.
  if (rb.bottom() < ra.top()) return true;
  // Controls of different height in one row seldom share their top edge, so their centres are
  // compared. With heights of 20 and 24 they may lie less than 10 apart.
  const bool sameRow = std::abs(ra.center().y() - rb.center().y()) < std::min(ra.height(), rb.height()) / 2;
  return sameRow && rb.right() < ra.left();
}

// Round the window once with Tab: in the order the controls are seen, only the
// step from the last control back to the first goes back.
TEST_P(EachWindow, TabGoesThroughTheControlsInTheOrderTheyAreSeen) {
  Look([](QWidget& shown) {
    QWidget* window = &shown;
    QWidget* top = window->window();
    ForEachPage(*window, [&](int page) {
      // Qt gives the keyboard focus only to a widget in the active window.
      QApplication::setActiveWindow(top);
      // The focus chain is a ring that also holds hidden, disabled and foreign widgets, so it is
      // followed to the first that Tab can reach. Coming back to the window means there is none,
      // and the page has nothing to check.
      QWidget* first = window->nextInFocusChain();
      while (first != window && !(first->isVisibleTo(top) && first->isEnabled() &&
                                  (first->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && window->isAncestorOf(first))) {
        first = first->nextInFocusChain();
      }
      if (first == window) return;
      first->setFocus(Qt::TabFocusReason);
      // Starts from the widget that really got the focus, which can be another than the one asked,
      // such as its focus proxy.
      std::vector<QWidget*> round{QApplication::focusWidget()};
      // The bound ends a round that never comes back to its first control.
      for (int step = 0; step < 300; ++step) {
        QTest::keyClick(round.back(), Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        // A control that keeps Tab for itself (a text editor) ends the round there.
        if (!next || next == round.back() || next == round.front() || !window->isAncestorOf(next)) break;
        round.push_back(next);
      }
      std::vector<std::string> back;
      for (std::size_t i = 0; i < round.size(); ++i) {
        QWidget* from = round[i];
        // The last control is followed by the first again, so the step that closes the round is
        // judged too.
        QWidget* to = round[(i + 1) % round.size()];
        if (from != to && Backwards(from, to)) back.push_back(Name(*from) + " -> " + Name(*to));
      }
      // One step back is the closing one. For controls seen as A, B, C, the round A, B, C goes
      // back once, from C to A. The round A, C, B goes back twice, from C to B and from B to A.
      if (back.size() > 1) {
        std::string steps;
        for (const std::string& step : back) steps += "\n  " + step;
        ADD_FAILURE() << "page " << page + 1 << ": Tab goes back " << back.size() << " times:" << steps;
      }
    });
  });
}

INSTANTIATE_TEST_SUITE_P(QV, EachWindow, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.legend); });

// The window's default button, a push button beside it that may hold the
// focus, and the field the user fills in first where the default wants one.
struct EnterCase {
  // The window is a legend from kWindows and the rest are object names. A null field means that
  // nothing is typed first.
  const char* window;
  const char* defaultButton;
  const char* other;
  const char* field = nullptr;
};

void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.window; }

const EnterCase kEnterCases[] = {
    {"PollList", "id1", "id1442"},
    {"ProfileWindow", "id1174", "id1173"},
    {"FollowingErrorLimit", "IDOK", "IDCANCEL"},
    {"SerialPort", "IDOK", "IDCANCEL"},
    {"MainSetup", "IDOK", "IDCANCEL"},
    {"ProgramFlow", "IDOK", "IDCANCEL"},
    {"InterfaceConnection", "IDOK", "id1437"},
    {"SendSetupParameters", "id3", "id4"},
    {"GotoLine", "IDOK", "IDCANCEL"},
    {"FindReplace", "findNext", "IDCANCEL", "findWhat"},
    {"Find", "findNext", "IDCANCEL", "findWhat"},
    {"SendWithProgram", "id6", "IDCANCEL"},
    {"GetWithParameters", "id6", "IDCANCEL"},
    {"PollListAdd", "IDOK", "IDCANCEL"},
    {"OkCancelAlways", "id1189", "IDCANCEL"},
    {"SaveResetTune", "id3", "id4"},
    {"AdvancedTune", "IDOK", "IDCANCEL"},
    {"CorrectionFactor", "IDOK", "IDCANCEL"},
    {"SaveResetVitalQuestion", "id3", "id4"},
    {"TransferChoice", "id6", "IDCANCEL"},
};

class EnterInWindow : public EveryWindow, public ::testing::WithParamInterface<EnterCase> {};

// Enter with another push button holding the focus; then Tab on from it to
// the next control, Space on it if it is a box, Enter. Only which button
// Enter presses is looked at: the buttons do nothing here.
TEST_P(EnterInWindow, PressesTheDefaultButtonUnlessAPushButtonHoldsTheFocus) {
  const EnterCase& c = GetParam();
  Look(*this, WindowNamed(c.window), [&](QWidget& window) {
    // As in the Tab test, the focus is only given in an active window.
    QApplication::setActiveWindow(window.window());
    std::vector<std::string> pressed;
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
      // Taking off all connections keeps a press from closing the dialog or starting its work.
      // What remains is the recorder, which notes the names in the order of the presses.
      QObject::disconnect(button, nullptr, nullptr, nullptr);
      QObject::connect(button, &QPushButton::clicked, [&pressed, button] { pressed.push_back(button->objectName().toStdString()); });
    }
    auto* other = window.findChild<QPushButton*>(c.other);
    ASSERT_NE(other, nullptr) << c.other;
    ASSERT_NE(window.findChild<QPushButton*>(c.defaultButton), nullptr) << c.defaultButton;
    if (c.field) {
      auto* field = window.findChild<QLineEdit*>(c.field);
      ASSERT_NE(field, nullptr) << c.field;
      // Typed as keys, so the window reacts to the text as it does for a user before its default
      // button is tried.
      QTest::keyClicks(field, "MA");
    }
    other->setFocus(Qt::TabFocusReason);
    QTest::keyClick(other, Qt::Key_Return);
    // The whole list is compared, so a press that also reached the default button would fail here.
    EXPECT_EQ(pressed, std::vector<std::string>{c.other}) << "Enter on the push button that holds the focus";

    pressed.clear();
    QWidget* at = other;
    // Tab goes on past further push buttons, as each of these would take Enter for itself. The
    // bound ends the walk in a window that has nothing else.
    for (int step = 0; step < 100 && qobject_cast<QPushButton*>(at); ++step) {
      QTest::keyClick(at, Qt::Key_Tab);
      at = QApplication::focusWidget();
    }
    // A window of push buttons alone has no other control to go on to.
    if (qobject_cast<QPushButton*>(at) || !at) return;
    // Changing the box first shows that its state does not move Enter to another button.
    if (qobject_cast<QCheckBox*>(at)) QTest::keyClick(at, Qt::Key_Space);
    QTest::keyClick(at, Qt::Key_Return);
    // Enter on a control that is no push button has to reach the default button, once and no
    // other.
    EXPECT_EQ(pressed, std::vector<std::string>{c.defaultButton}) << "Enter on " << Name(*at);
  });
}

INSTANTIATE_TEST_SUITE_P(QV, EnterInWindow, ::testing::ValuesIn(kEnterCases),
                         [](const auto& info) { return std::string(info.param.window); });

}  // namespace
