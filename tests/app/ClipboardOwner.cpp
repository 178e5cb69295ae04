/*
 * Runs this test program a second time as a child process that takes the clipboard and keeps it
 * until its standard input closes. The text and the choice to stay silent go to the child in
 * environment variables. The child answers "owns" on standard output, and closing the write
 * channel ends it.
 */
#include "tests/app/ClipboardOwner.h"

#include <cstdio>
#include <cstring>

#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QProcessEnvironment>
#include <QSocketNotifier>

namespace apptest {

namespace {

constexpr const char* kHelperArgument = "--own-clipboard";
constexpr const char* kTextVariable = "QV_TEST_CLIPBOARD_TEXT";
constexpr const char* kSilentVariable = "QV_TEST_CLIPBOARD_SILENT";
constexpr int kStartMs = 20000;

}  // namespace

ClipboardOwner::ClipboardOwner(const QString& text, bool answers) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kTextVariable, text);
  if (!answers) environment.insert(kSilentVariable, "1");
  process_.setProcessEnvironment(environment);
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(QCoreApplication::applicationFilePath(), {kHelperArgument});
  while (!owns_ && process_.waitForReadyRead(kStartMs)) owns_ = process_.readAll().contains("owns");
}

ClipboardOwner::~ClipboardOwner() {
  // Either kind ends once its input closes.
  process_.closeWriteChannel();
  // A child still running after 20 seconds is killed, and the second wait collects it before
  // process_ is destroyed.
  if (!process_.waitForFinished(kStartMs)) process_.kill();
  process_.waitForFinished(kStartMs);
}

bool ClipboardOwner::IsHelper(int argc, char** argv) {
  return argc == 2 && std::strcmp(argv[1], kHelperArgument) == 0;
}

int ClipboardOwner::Serve() {
  QGuiApplication::clipboard()->setText(qEnvironmentVariable(kTextVariable));
  std::fputs("owns\n", stdout);
  // Output to a pipe is buffered, so without the flush the parent's constructor would wait on.
  std::fflush(stdout);
  char buffer[64];
  // Hung: no event is read until the test lets go, or ends.
  if (qEnvironmentVariableIsSet(kSilentVariable)) {
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
  }
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&input, &buffer] {
    // End of input, or an error, stops the notifier first, because a closed pipe stays readable.
    if (read(STDIN_FILENO, buffer, sizeof buffer) > 0) return;
    input.setEnabled(false);
    QCoreApplication::quit();
  });
  return QCoreApplication::exec();
}

}  // namespace apptest
