#pragma once
#include <memory>

// The life of the object that holds it, watched by guarded references: once
// it ends, every reference to the object reads empty. A copy of the holder is
// another object, with a life of its own.
class CLifetime {
public:
  CLifetime() = default;
  CLifetime(const CLifetime&) {}
  CLifetime& operator=(const CLifetime&) { return *this; }
  ~CLifetime() { End(); }

  // A holder whose destructor calls back into others ends it first.
  void End() const { *alive_ = false; }
  bool Ended() const { return !*alive_; }
  std::shared_ptr<const bool> Watch() const { return alive_; }

private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
