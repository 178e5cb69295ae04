/*
 * Makes relays that forward an operation's reports to one target; a relay leaves the list and
 * deletes itself at the operation's end, while OrphanAll deletes those still listed.
 */
#include "setup/CAnswerRelays.h"

#include <algorithm>

class CAnswerRelays::Relay : public CParmAnswer {
public:
  explicit Relay(CAnswerRelays* owner) : owner_(owner) {}
  void OnDone() override {
    if (CParmAnswer* target = Release()) target->OnDone();
  }
  void OnFailed() override {
    if (CParmAnswer* target = Release()) target->OnFailed();
  }
  void OnProgress(unsigned done) override {
    owner_->target_->OnProgress(done);
  }
  void AddStep() override {
    owner_->target_->AddStep();
  }

private:
  // The operation's last report: the relay goes before the target hears it.
  CParmAnswer* Release() {
    // The target is copied out first, because no member may be touched after the delete; the list
    // entry goes too, else OrphanAll would delete the relay again.
    CParmAnswer* target = owner_->target_;
    owner_->Forget(this);
    delete this;
    return target;
  }
  CAnswerRelays* owner_;
};

CParmAnswer* CAnswerRelays::NewAnswer() {
  auto* relay = new Relay(this);
  relays_.push_back(relay);
  return relay;
}

void CAnswerRelays::OrphanAll() {
  std::vector<Relay*> going;
  going.swap(relays_);
  for (Relay* relay : going) delete relay;
}

void CAnswerRelays::Forget(Relay* relay) { std::erase(relays_, relay); }
