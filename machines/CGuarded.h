#pragma once
#include <memory>

#include "machines/CLifetime.h"

// A reference that reads empty once its target has gone. The target's class
// says where its life is through an overload of LifetimeOf (const T*); a
// class with two such bases is held through the one that is meant.
template <class T>
class CGuarded {
public:
  CGuarded() = default;
  CGuarded(T* target) : target_(target) {  // NOLINT: taking a plain pointer is the point
    if (target) alive_ = LifetimeOf(target).Watch();
  }

  T* get() const { return alive_ && *alive_ ? target_ : nullptr; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() {
    target_ = nullptr;
    alive_.reset();
  }
  // The same target, alive or gone.
  bool Is(const T* target) const { return target_ == target && alive_; }

private:
  T* target_ = nullptr;
  std::shared_ptr<const bool> alive_;
};
