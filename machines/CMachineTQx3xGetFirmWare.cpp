/*
 * Sends VE once and gives the page the answer, or an empty text after a timeout or a refused send.
 * An abort only sets a flag; the next call of OnAnswer sees it and ends the operation without
 * touching the page.
 */
#include "machines/CMachineTQx3xGetFirmWare.h"

#include "link/CControllerBus.h"
#include "machines/ITQx3xMainPage.h"

CMachineTQx3xGetFirmWare::CMachineTQx3xGetFirmWare(CControllerBus* bus, std::uint8_t address,
                                                   ITQx3xMainPage* page)
    : CMachine(bus, address), page_(page) {}

void CMachineTQx3xGetFirmWare::Start() {
  state_ = 4;
  OnAnswer("", "");
}

void CMachineTQx3xGetFirmWare::OnAnswer(const std::string& answer, const std::string&) {
  if (aborted_) {
    delete this;
    return;
  }
  if (state_ == 4) {
    state_ = 5;
    // Refused, it ends as if the controller had said nothing.
    if (!Bus()->SendCommand(GetAddress(), "VE", this)) OnTimeout("VE");
    return;
  }
  ITQx3xMainPage* page = page_;
  delete this;
  page->SetFirmwareText(answer);
}

void CMachineTQx3xGetFirmWare::OnTimeout(const std::string&) { OnAnswer("", ""); }
