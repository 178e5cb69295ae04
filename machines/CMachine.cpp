/*
 * Holds what the operations share: their tie to the bus and its machine list, the error text
 * gathered for the user, and the passing of an abort from parent to children. Error and warning
 * replies collect in messages_ until a subclass shows or clears them. Handlers such as OnTimeout
 * and OnAbort may delete the object, so code that goes on after one reaches its members through a
 * guarded reference taken beforehand.
 */
#include "machines/CMachine.h"

#include <utility>

#include "link/AnswerRule.h"
#include "link/CControllerBus.h"
#include "machines/CMachineList.h"
#include "machines/CParmAnswer.h"
#include "machines/MachineText.h"

namespace {

std::string Without(std::string text, const char* characters) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (std::string(characters).find(c) == std::string::npos) out += c;
  return out;
}

}  // namespace

CMachine::CMachine(CControllerBus* bus, std::uint8_t address) : bus_(nullptr), address_(address) {
  if (bus) AttachToBus(bus);
}

CMachine::~CMachine() {
  // Guarded references must read empty before the bus and the list are called, as the object is
  // already half destroyed.
  lifetime_.End();
  if (!bus_) return;
  // Its address may have moved on since it took the lock.
  bus_->ReleaseLocks(this);
  if (CMachineList* list = bus_->GetMachineList()) list->MarkDead(this);
  bus_->ForgetMachine(this);
}

void CMachine::AttachToBus(CControllerBus* bus) {
  bus_ = bus;
  if (bus_ && bus_->GetMachineList()) bus_->GetMachineList()->Add(this);
}

void CMachine::OnReceiveProgress(unsigned) {}

void CMachine::OnBinaryData(std::vector<std::uint8_t>) {}

void CMachine::Collect(const char* kind, const std::string& answerLine, const std::string& command) {
  // Only the first reply writes the heading, so it names the first command; once the collector is
  // cleared, the next reply writes a new one.
  if (messages_.empty()) messages_ += "'" + Without(Named(command), "\r") + "' resulted in the following:\r\n";
  messages_ += std::string(kind) + ": '" + Without(answerLine, "\r\n") + "'\r\n";
  if (bus_) bus_->ReleaseLocks(this);
}

std::string CMachine::Named(const std::string& commandLine) const {
  return machinetext::WithoutAddress(commandLine, address_);
}

void CMachine::OnUnreadAnswer(const std::string& command, const std::string& line) {
  const CGuarded<CMachine> self(this);
  unreadAnswer_ = line;
  unreadFor_ = command;
  OnTimeout(command);
  // The line is kept for WithUnreadAnswer only while OnTimeout runs, so a later ordinary time-out
  // does not report it again.
  if (CMachine* still = self.get()) still->unreadAnswer_.clear();
}

std::string CMachine::WithUnreadAnswer(const std::string& message) const {
  if (unreadAnswer_.empty()) return message;
  // A bare value is readable; it just does not say which value it is.
  const std::string said = AnswerRule::IsUnreadable(unreadAnswer_)
                               ? machinetext::CannotRead(unreadAnswer_)
                               : machinetext::NamesNotAsked(unreadAnswer_, Without(Named(unreadFor_), "\r"));
  return message.empty() ? said : message + "\r\n" + said;
}

void CMachine::RefuseAnswer(const std::string& answerLine, const std::string& command) {
  // Its error handling may end the operation; then there is nothing to go on with.
  const CGuarded<CMachine> self(this);
  // By default this collects the refused line, so OnTimeout finds it among the messages. The
  // caller must not touch the object after RefuseAnswer returns.
  OnError(0, answerLine, command);
  if (CMachine* still = self.get()) still->OnTimeout(command);
}

void CMachine::OnError(int, const std::string& answerLine, const std::string& command) {
  Collect("Error", answerLine, command);
}

void CMachine::OnWarning(int, const std::string& answerLine, const std::string& command) {
  Collect("Warning", answerLine, command);
}

void CMachine::Abort() {
  // A child that tells its parent it failed calls this again.
  if (aborting_) return;
  aborting_ = true;
  const CGuarded<CMachine> self(this);
  // A copy, because OnAbort may delete this object and its list with it; children that have gone
  // meanwhile read empty and are skipped.
  const std::vector<CGuarded<CMachine>> children = children_;
  OnAbort();
  for (const CGuarded<CMachine>& child : children)
    if (CMachine* running = child.get()) running->Abort();
  if (CMachine* still = self.get()) still->aborting_ = false;
}

void CMachine::OnAbort() {}

void CMachine::ReportTo(CMachine* parent) {
  if (!parent || parent == this) return;
  // Children that have ended are dropped here, so a long-lived parent does not gather dead
  // entries.
  std::erase_if(parent->children_, [](const CGuarded<CMachine>& child) { return !child; });
  parent->children_.emplace_back(this);
}

// An answer object that is no operation casts to null, which the other overload ignores.
void CMachine::ReportTo(CParmAnswer* answer) { ReportTo(dynamic_cast<CMachine*>(answer)); }

void CMachine::OnTick() {}

void CMachine::OnParametersDeleted(CParameters*) {}

void CMachine::Reserved(int) {}
