#pragma once
#include <vector>

#include "machines/CParmAnswer.h"

// Answers handed to operations that a window cannot abort: each passes the
// operation's reports on to the window. An answer deletes itself when its
// operation ends, or goes with the window; the operation holds it guarded,
// so an operation whose end nobody hears leaves nothing behind.
class CAnswerRelays {
public:
  explicit CAnswerRelays(CParmAnswer* target) : target_(target) {}
  CAnswerRelays(const CAnswerRelays&) = delete;
  CAnswerRelays& operator=(const CAnswerRelays&) = delete;
  ~CAnswerRelays() { OrphanAll(); }

  CParmAnswer* NewAnswer();
  // The target goes: the answers still out go with it.
  void OrphanAll();

private:
  class Relay;
  void Forget(Relay* relay);

  CParmAnswer* target_;
  std::vector<Relay*> relays_;
};
