/*
 * Checks that message boxes about lost serial lines and failed files show non-ASCII names intact.
 * Each case has a function that provokes one message for a path in a temporary folder. A callback
 * armed beforehand reads the text of the box and presses OK, and the text is then compared with
 * the pattern filled in with the path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/CMessageBoxQuestions.h"
#include "link/CSerialPort.h"
#include "link/CSerialPortSink.h"
#include "tests/app/WhenItOpens.h"
#include "tests/link/LinkTestKit.h"

namespace {

// Ignores all that the port reports; only the message box matters here.
class QuietSink : public CSerialPortSink {
public:
  void OnLine(const std::string&) override {}
  void OnBinaryData(std::vector<std::uint8_t>) override {}
  void OnReceiveProgress(int) override {}
  bool MainWindowExists() override { return true; }
  bool PumpOneMessage() override { return false; }
};

// The serial line at the device path goes away under the port.
void LoseLineNamed(const std::string& path) {
  sim::SimLine line;
  // The system picks the name of the simulated line's device, so a link gives it the name under
  // test.
  std::filesystem::create_symlink(line.SlavePath(), path);
  ::setenv("QV_COM1", path.c_str(), 1);
  QuietSink sink;
  CSerialPort port(&sink, 1);
  ASSERT_TRUE(port.IsOpen());
  line.Hangup();
  // Poll is where the port notices the hangup. The limit of five keeps a port that never closes
  // from looping forever.
  for (int i = 0; i < 5 && port.IsOpen(); ++i) port.Poll();
  ::unsetenv("QV_COM1");
}

// A message that names a file or a device shows the name as the file system
// holds it (UTF-8), whole, where a controller's bytes would read as Latin-1.
TEST(FileMessages, ShowTheNameAsTheFileSystemHoldsIt) {
  struct Case {
    const char* legend;
    const char* name;  // UTF-8
    std::function<void(const std::string& path)> say;
    QString shown;  // with %1 for the path
  };
  // The first name is split before its last "e" because a hex escape takes in every hex digit that
  // follows: "\x9Fe" would be read as one number.
  const Case cases[] = {
      {"lost line, accents", "ttyUSB-gr\xC3\xB6\xC3\x9F" "e", LoseLineNamed, "The serial line %1 was lost."},
      {"lost line, cjk", "\xE9\x9B\xBB\xE6\xA9\x9F", LoseLineNamed, "The serial line %1 was lost."},
      {"file failure", "r\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC.dat",
       [](const std::string& path) {
         platform::ShowFileFailure("Failed to open file", path, std::make_error_code(std::errc::no_space_on_device));
       },
       "Failed to open file\n%1: No space left on device"},
      {"file failure, no reason given", "r\xC3\xA9sum\xC3\xA9.dat",
       [](const std::string& path) { platform::ShowFileFailure("Failed to open file", path, {}); },
       "Failed to open file\n%1"},
  };
  testing_support::TestClock clock;
  linktest::ScratchLog log;
  QTemporaryDir dir;
  CMessageBoxQuestions boxes;
  platform::SetQuestions(&boxes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    const std::string path = dir.path().toStdString() + "/" + c.name;
    QString shown;
    // Armed before say(), which does not return until the box is closed.
    apptest::WhenModalOpens<QMessageBox>([&shown](QMessageBox& box) {
      shown = box.text();
      box.button(QMessageBox::Ok)->click();
    });
    c.say(path);
    EXPECT_EQ(shown.toStdString(), c.shown.arg(QString::fromUtf8(path)).toStdString());
  }
  // boxes is local to this test, so it is unregistered before it goes.
  platform::SetQuestions(nullptr);
}

}  // namespace
