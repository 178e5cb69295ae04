/*
 * Turns a child's success or failure into a call of the owner's matching function. Forget empties
 * both, and an empty function is skipped, so a late report does nothing.
 */
#include "tuning/operations/CChildReport.h"

#include <utility>

CChildReport::CChildReport(std::function<void()> succeeded, std::function<void()> failed)
    : CMachine(nullptr, 0), succeeded_(std::move(succeeded)), failed_(std::move(failed)) {}

// Called through copies: the owner may delete this object inside them.
void CChildReport::OnAnswer(const std::string&, const std::string&) {
  if (const std::function<void()> succeeded = succeeded_) succeeded();
}

void CChildReport::OnAbort() {
  if (const std::function<void()> failed = failed_) failed();
}

void CChildReport::Forget() {
  succeeded_ = nullptr;
  failed_ = nullptr;
}
