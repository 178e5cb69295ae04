#pragma once
#include <vector>

#include "machines/CParmAnswer.h"

// Answers handed to operations that a window cannot abort: each passes the
// operation's reports on to the window, and says nothing once the window
// has gone. An answer deletes itself when its operation ends.
class CAnswerRelays {
public:
  explicit CAnswerRelays(CParmAnswer* target) : target_(target) {}
  CAnswerRelays(const CAnswerRelays&) = delete;
  CAnswerRelays& operator=(const CAnswerRelays&) = delete;
  ~CAnswerRelays() { OrphanAll(); }

  CParmAnswer* NewAnswer();
  // The target goes: the answers still out stay silent.
  void OrphanAll();

private:
  class Relay;
  void Forget(Relay* relay);

  CParmAnswer* target_;
  std::vector<Relay*> relays_;
};
