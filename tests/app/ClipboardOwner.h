#pragma once
// Another X client that owns the clipboard: this test program started once
// more as a helper, so a paste crosses the X server as from any other program.
// Offscreen each process has a clipboard of its own; use it under xcb only.
#include <QProcess>
#include <QString>

namespace apptest {

class ClipboardOwner {
public:
  // With answers false the owner never answers a request: a program that
  // hangs while it owns the clipboard.
  explicit ClipboardOwner(const QString& text, bool answers = true);
  ~ClipboardOwner();
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;

  // It took the clipboard before it said so.
  bool Owns() const { return owns_; }

  // For main, once the application object stands: whether this process was
  // started as such a helper; Serve then owns the clipboard until its
  // standard input closes and gives the exit code.
  static bool IsHelper(int argc, char** argv);
  static int Serve();

private:
  QProcess process_;
  bool owns_ = false;
};

}  // namespace apptest
