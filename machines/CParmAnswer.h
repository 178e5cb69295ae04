#pragma once
#include "machines/CLifetime.h"

class CParameter;

// How an operation reports to whoever started it: a window, a document or
// a parent operation. Every operation ends with one OnDone or OnFailed.
class CParmAnswer {
public:
  virtual ~CParmAnswer() = default;
  virtual void OnParameter(CParameter* parameter);
  // A value the controller did not give: its read ended first, or answered
  // nothing but an error or a warning. index is 0 for a parameter that is not indexed.
  virtual void OnNotReceived(CParameter* parameter, int index);
  virtual void OnDone() = 0;
  virtual void OnProgress(unsigned done) = 0;
  virtual void AddStep() = 0;
  virtual void OnFailed() = 0;
  const CLifetime& AnswerLifetime() const { return lifetime_; }

private:
  CLifetime lifetime_;
};

inline const CLifetime& LifetimeOf(const CParmAnswer* answer) { return answer->AnswerLifetime(); }
