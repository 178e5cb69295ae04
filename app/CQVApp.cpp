/*
 * Takes the program from its command line to its exit code. A registration switch is handled first
 * and ends the run without a QApplication; it writes or removes two files under the user's data
 * folder. Otherwise Run checks for a display, installs the settings store, builds the main frame,
 * lets the caller's factory make the document manager, and enters the event loop. Afterwards these
 * are taken down in a fixed order, since the frame and the platform layer hold plain pointers to
 * objects owned here.
 */
#include "app/CQVApp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "app/CMainFrame.h"
#include "app/CRegistry.h"
#include "app/FileNames.h"
#include "app/CSettingsStore.h"
#include "app/IDocumentManager.h"
#include "app/ProgramIcons.h"
#include "platform/AtomicFileWriter.h"
#include "platform/Files.h"
#include "platform/ISettings.h"

namespace {

const char* const kDesktopEntry = "velantro32-qv.desktop";
const char* const kMimePackage = "velantro32-qvd.xml";

// One variable that is set and not empty is enough. Asked before QApplication is constructed,
// because Qt aborts the process when it can't load a platform plugin.
bool HasDisplay() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

QString DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return PathText(xdg);
  return QDir::homePath() + "/.local/share";
}

bool WriteWhole(const QString& path, const QByteArray& bytes) {
  // The folders may not exist yet in a new user account, so they are made before the file is
  // written.
  QDir().mkpath(QFileInfo(path).absolutePath());
  return platform::AtomicFileWriter::Write(PathBytes(path),
                                           std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

bool Register(const QString& programPath) {
  const QString home = DataHome();
  // The quotes around the path keep a program folder with spaces in one piece; %f stands for the
  // single file being opened.
  const QByteArray desktop = "[Desktop Entry]\nType=Application\nName=Velantro32\nExec=\"" +
                             programPath.toUtf8() + "\" %f\nMimeType=application/x-velantro32-document;\n" +
                             "Terminal=false\nCategories=Development;Electronics;\n";
  const QByteArray mime =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"application/x-velantro32-document\">\n"
      "    <comment>Velantro32 Document</comment>\n"
      "    <glob pattern=\"*.qvd\"/>\n"
      "  </mime-type>\n"
      "</mime-info>\n";
  const bool desktopOk = WriteWhole(home + "/applications/" + kDesktopEntry, desktop);
  // The write stands to the left of &&, so the second file is attempted even when the first one
  // failed.
  return WriteWhole(home + "/mime/packages/" + kMimePackage, mime) && desktopOk;
}

bool Unregister() {
  const QString home = DataHome();
  const bool desktopGone = QFile::remove(home + "/applications/" + kDesktopEntry);
  // Both removals are attempted here too. QFile::remove fails for a file that isn't there, so
  // unregistering twice gives false the second time.
  return QFile::remove(home + "/mime/packages/" + kMimePackage) && desktopGone;
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

CQVApp::Switch CQVApp::FindSwitch(int argc, char** argv) {
  // Only the last argument can be the switch, so a file named after one still opens.
  if (argc < 2) return Switch::None;
  const char* last = argv[argc - 1];
  // A document's absolute path also begins with '/', but "/home/a.qvd" leaves the word
  // "home/a.qvd", which matches no switch and so falls through to None.
  if (last[0] != '-' && last[0] != '/') return Switch::None;
  const QString word = QString::fromLocal8Bit(last + 1);
  if (word.compare("UnregServer", Qt::CaseInsensitive) == 0) return Switch::UnregServer;
  if (word.compare("RegServer", Qt::CaseInsensitive) == 0) return Switch::RegServer;
  return Switch::None;
}

bool CQVApp::HandleSwitch(Switch which, const std::string& programPath) {
  if (which == Switch::RegServer) return Register(PathText(programPath));
  if (which == Switch::UnregServer) return Unregister();
  return false;
}

int CQVApp::Run(int argc, char** argv, const DocumentsMaker& makeDocuments) {
  const Switch which = FindSwitch(argc, argv);
  if (which != Switch::None) {
    HandleSwitch(which, platform::ProgramFolder() + "/QV");
    return 0;
  }
  if (!HasDisplay()) {
    std::fprintf(stderr, "QV needs a graphical display; without one, run it as: xvfb-run %s\n", argv[0]);
    return 1;
  }

  QApplication app(argc, argv);
  QApplication::setOrganizationName("Zorvan");
  QApplication::setApplicationName("Velantro32");
  CSettingsStore store;
  // Installed before the frame is built, so settings are already reachable from the frame's
  // constructor.
  platform::SetSettings(&store);

  auto frame = std::make_unique<CMainFrame>(WithSlash(platform::ProgramFolder()));
  // The frame's library holds the pictures; every other window shows the program's too.
  QApplication::setWindowIcon(ProgramIcon());
  std::unique_ptr<IDocumentManager> documents = makeDocuments ? makeDocuments(*frame) : nullptr;
  frame->SetDocumentManager(documents.get());
  // A document named on the command line opens; none opens an empty one.
  const QStringList arguments = QApplication::arguments();
  for (qsizetype i = 1; documents && i < arguments.size(); ++i) {
    // Arguments with a leading dash are passed over, and the first other one ends the loop;
    // further names are ignored.
    if (arguments[i].startsWith('-')) continue;
    documents->OpenDocument(arguments[i]);
    break;
  }
  frame->ShowAtStart();
  const int result = app.exec();
  // The frame lets go of the manager before either is destroyed, and the settings pointer is
  // cleared last, while store still exists.
  frame->SetDocumentManager(nullptr);
  frame.reset();
  documents.reset();
  platform::SetSettings(nullptr);
  return result;
}
