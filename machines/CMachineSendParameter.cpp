/*
 * Writes one value and, if the controller refuses it, asks for the same name and stores the reply.
 * Start runs a detection first; the first OnAnswer after it sends the write, and a later one ends
 * the object. writePending_ tells the answer to the write from the read-back, and outstanding_
 * keeps the object alive while an accepted command is still open.
 */
#include "machines/CMachineSendParameter.h"

#include <cctype>

#include "link/CControllerBus.h"
#include "link/LineText.h"
#include "machines/CMachineDetectController.h"
#include "machines/CParmAnswer.h"
#include "machines/MachineText.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "parameters/ParameterText.h"
#include "parameters/CSortedList.h"
#include "platform/IQuestions.h"

namespace {

std::string TrimEnd(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

}  // namespace

CMachineSendParameter::CMachineSendParameter(CParameter* parameter, CParmAnswer* answer, CParameters* set)
    : CMachine(set->GetBus(), set->GetAddress()), parameter_(parameter), set_(set), answer_(answer) {
  ReportTo(answer);
}

CMachineSendParameter::CMachineSendParameter(CParameter* parameter, int index, CParmAnswer* answer,
                                             CParameters* set)
    : CMachineSendParameter(parameter, answer, set) {
  index_ = index;
  indexed_ = true;
}

void CMachineSendParameter::Start() {
  state_ = 0;
  writePending_ = true;
  (new CMachineDetectController(Bus(), GetAddress(), this, true))->Start();
}

bool CMachineSendParameter::Send(bool accepted) {
  // A command that was not accepted brings no answer, so counting it would keep the object from
  // ending.
  if (accepted) ++outstanding_;
  return accepted;
}

void CMachineSendParameter::OnAnswer(const std::string& answer, const std::string&) {
  if (!set_) {
    delete this;
    return;
  }
  if (state_ == 0) {
    state_ = 1;
    const bool sent = indexed_ ? set_->SendValueAt(parameter_, index_, this) : set_->SendValue(parameter_, this);
    if (!Send(sent)) delete this;  // nothing will answer
    return;
  }
  --outstanding_;
  // An accepted write leaves the set as it is; a value is stored once Refused has cleared
  // writePending_.
  if (!writePending_) StoreReadBack(answer);
  delete this;
}

void CMachineSendParameter::StoreReadBack(const std::string& answer) {
  const std::string text = linetext::ValueOf(answer);
  if (indexed_) {
    parameter_->SetFromTextAt(index_, text);
  } else if (parameter_->GetType() == CParameter::kList) {
    // A list is set by its number: the reply "3" is stored as the integer 3, not as text.
    parameter_->SetInt(parametertext::AtoI(text));
  } else {
    parameter_->SetFromText(text);
  }
  if (answer_) answer_->OnParameter(parameter_);
}

std::string CMachineSendParameter::Query() const {
  return parameter_->GetName() + (indexed_ ? std::to_string(index_) : "");
}

void CMachineSendParameter::OnError(int, const std::string& answerLine, const std::string&) {
  Refused("Error", answerLine);
}

void CMachineSendParameter::OnWarning(int, const std::string& answerLine, const std::string&) {
  Refused("Warning", answerLine);
}

void CMachineSendParameter::Refused(const char* kind, const std::string& answerLine) {
  if (!set_) return;
  const std::string line = TrimEnd(answerLine);
  const std::string& caption = parameter_->GetCaption();
  const std::string& name = parameter_->GetName();
  // The write had already failed, so this is the read-back being refused. It is not asked for
  // again, which keeps a refusing controller from causing an endless exchange.
  if (!writePending_) {
    platform::ShowMessage("Unable to get " + caption + " (" + Query() + ") from controller!\r\n\r\nController answered: '" +
                          line + "'");
    NotReceived();
    return;
  }
  // Cleared before the query goes out, so that its answer is treated as a read-back.
  writePending_ = false;
  Send(Bus()->SendCommand(GetAddress(), Query(), this));
  std::string text = std::string(kind) + " setting \"" + caption + "\"";
  if (indexed_) {
    text += "\r\n(" + name + std::to_string(index_) + "=" + parameter_->GetTextAt(index_) + ")";
  } else {
    // A list shows its selected text in quotes and its raw value in brackets, as in to "Fast"
    // (NAME=2).
    const CSortedList* list = parameter_->GetType() == CParameter::kList ? parameter_->GetList() : nullptr;
    const std::string shown = list ? list->GetSelectedText() : parameter_->GetText();
    text += " to \"" + shown + "\"\r\n(" + name + "=" + parameter_->GetText() + ")";
  }
  platform::ShowMessage(text + "\r\n\r\nController returned:\r\n\"" + line +
                        "\"\r\n\r\nRetrieving actual value from controller");
}

// The value refused was not read back: what the controller holds is not known.
void CMachineSendParameter::NotReceived() {
  if (answer_ && set_) answer_->OnNotReceived(parameter_, indexed_ ? index_ : 0);
}

// Once nothing more is to come it goes; a read-back still queued keeps it.
void CMachineSendParameter::OnTimeout(const std::string&) {
  if (HasUnreadAnswer()) platform::ShowMessage(WithUnreadAnswer(""));
  if (!writePending_ && outstanding_ > 0) NotReceived();
  writePending_ = false;
  // With a refused write and its read-back both open the count is 2; the timeout of the write
  // makes it 1 and the object stays for the read-back.
  if (outstanding_ > 0) --outstanding_;
  if (outstanding_ == 0) delete this;
}

void CMachineSendParameter::OnParametersDeleted(CParameters* set) {
  // The object is not deleted here because an answer may still be on its way; OnAnswer finds the
  // null set and ends it.
  if (set == set_) set_ = nullptr;
}
