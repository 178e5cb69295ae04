/*
 * Asks for one element by name and index, stores the text after the equals sign in the parameter
 * and deletes itself, whether an answer or a timeout comes.
 */
#include "machines/CMachineGetParameter.h"

#include "link/CControllerBus.h"
#include "link/LineText.h"
#include "machines/MachineText.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"

CMachineGetParameter::CMachineGetParameter(CControllerBus* bus, std::uint8_t address, CParmAnswer* answer,
                                           CParameter* parameter, CParameters*, int index)
    : CMachine(bus, address), parameter_(parameter), index_(index), answer_(answer) {}

void CMachineGetParameter::Start() {
  // Name and index are joined without a separator, so XA with index 3 is asked as XA3.
  if (!parameter_ || !Bus()->SendCommand(GetAddress(), parameter_->GetName() + std::to_string(index_), this))
    delete this;
}

void CMachineGetParameter::OnAnswer(const std::string& answer, const std::string&) {
  if (parameter_) parameter_->SetFromTextAt(index_, linetext::ValueOf(answer));
  delete this;
}

// Nothing more will come for it.
void CMachineGetParameter::OnTimeout(const std::string&) { delete this; }

void CMachineGetParameter::OnParametersDeleted(CParameters* set) {
  // The set is searched by name and the pointers compared, since another set may hold a parameter
  // of the same name. The operation stays alive and drops the answer when it comes.
  if (set && parameter_ && set->Find(parameter_->GetName()) == parameter_) parameter_ = nullptr;
}
