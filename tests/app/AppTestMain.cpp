#include <gtest/gtest.h>

#include <QApplication>

// The window tests need one application object and never the developer's own
// display: offscreen, unless QV_TEST_PLATFORM names another platform (the X
// server runs set "xcb" on a server of their own).
int main(int argc, char** argv) {
  const QByteArray platform = qgetenv("QV_TEST_PLATFORM");
  qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
