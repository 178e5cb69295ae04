/*
 * Keeps the running operations in a linked list and walks it on each tick. Callbacks may delete
 * operations or add new ones during a walk, so MarkDead only sets a flag and Tick alone erases
 * nodes, which keeps the iterators valid. Standing holds the addresses of the existing lists, so a
 * stale pointer can be tested without following it.
 */
#include "machines/CMachineList.h"

#include <set>

#include "link/CFrameServices.h"
#include "machines/CMachine.h"

namespace {

std::set<const CMachineList*>& Standing() {
  // Built on first use, so it is ready even for a list constructed during static initialization.
  static std::set<const CMachineList*> lists;
  return lists;
}

}  // namespace

CMachineList::CMachineList(CFrameServices* frame) : frame_(frame) { Standing().insert(this); }

bool CMachineList::Stands(const CMachineList* list) { return list && Standing().count(list) > 0; }

CMachineList::~CMachineList() {
  // A destructor may delete other operations; their nodes turn dead and are skipped.
  for (Node& node : nodes_) {
    if (node.dead) continue;
    // Marked before the delete, so that a MarkDead call from the destructor finds nothing left to
    // mark.
    node.dead = true;
    delete node.machine;
  }
  nodes_.clear();
  Standing().erase(this);
}

void CMachineList::Add(CMachine* machine) {
  nodes_.push_front(Node{machine, false});
  if (frame_) frame_->WakePump();
}

void CMachineList::MarkDead(CMachine* machine) {
  for (Node& node : nodes_) {
    // A new operation may get the address of a freed one whose dead node is still listed, so dead
    // nodes are passed over.
    if (node.machine == machine && !node.dead) {
      node.dead = true;
      return;
    }
  }
}

bool CMachineList::MainWindowGone() const { return frame_ && !frame_->MainWindowExists(); }

void CMachineList::Tick() {
  // Operations added during the walk go to the front and wait for the next walk.
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    if (it->dead) {
      it = nodes_.erase(it);
      continue;
    }
    it->machine->OnTick();
    // A tick may have closed the main window; the walk stops before another operation runs without
    // it.
    if (MainWindowGone()) return;
    ++it;
  }
}

void CMachineList::NotifyParametersDeleted(CParameters* parameters) {
  for (Node& node : nodes_)
    if (!node.dead && !node.machine->Lifetime().Ended()) node.machine->OnParametersDeleted(parameters);
}

std::size_t CMachineList::LiveCount() const {
  std::size_t live = 0;
  for (const Node& node : nodes_) live += node.dead ? 0 : 1;
  return live;
}

std::size_t CMachineList::TickingCount() const {
  std::size_t ticking = 0;
  for (const Node& node : nodes_) ticking += !node.dead && node.machine->NeedsTick() ? 1 : 0;
  return ticking;
}
