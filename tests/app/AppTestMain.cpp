#include <gtest/gtest.h>

#include <QApplication>

#include "tests/app/ClipboardOwner.h"

// The window tests need one application object and never the developer's own
// display: offscreen, unless QV_TEST_PLATFORM names another platform (the X
// server runs set "xcb" on a server of their own).
int main(int argc, char** argv) {
  const QByteArray platform = qgetenv("QV_TEST_PLATFORM");
  qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
  QApplication app(argc, argv);
  if (apptest::ClipboardOwner::IsHelper(argc, argv)) return apptest::ClipboardOwner::Serve();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
