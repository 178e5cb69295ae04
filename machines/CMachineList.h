#pragma once
#include <cstddef>
#include <list>

class CFrameServices;
class CMachine;
class CParameters;
class CParmAnswer;

// The live operations, ticked by the main frame. An operation that is
// destroyed only marks its node; the next tick frees it, so operations may
// delete themselves inside any callback.
class CMachineList {
public:
  explicit CMachineList(CFrameServices* frame = nullptr);
  CMachineList(const CMachineList&) = delete;
  CMachineList& operator=(const CMachineList&) = delete;
  virtual ~CMachineList();

  void Add(CMachine* machine);
  void MarkDead(CMachine* machine);
  void Tick();
  void NotifyParametersDeleted(CParameters* parameters);
  std::size_t LiveCount() const;
  // A bus may outlive its list: whether list still stands.
  static bool Stands(const CMachineList* list);
  // The live operations that want their tick.
  std::size_t TickingCount() const;

private:
  struct Node {
    CMachine* machine;
    bool dead;
  };
  bool MainWindowGone() const;

  std::list<Node> nodes_;
  CFrameServices* frame_;
};
