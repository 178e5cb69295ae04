/*
 * Walks state_ from 4 to 7: sends EST, keeps its reply as the current errors, sends ESTG and gives
 * both texts to the page. Error and warning lines gather in errorText_, and a timeout passes them
 * on to OnAnswer as if they were the answer. The history is taken from those gathered lines alone.
 */
#include "machines/CMachineTQx3xGetErrors.h"

#include "link/CControllerBus.h"
#include "machines/ITQx3xErrorsPage.h"

CMachineTQx3xGetErrors::CMachineTQx3xGetErrors(CControllerBus* bus, std::uint8_t address, ITQx3xErrorsPage* page)
    : CMachine(bus, address), page_(page) {}

void CMachineTQx3xGetErrors::Start() {
  state_ = 4;
  OnAnswer("", "");
}

// A command the bus refuses counts as one that got no answer.
void CMachineTQx3xGetErrors::Send(const std::string& command) {
  if (!Bus()->SendCommand(GetAddress(), command, this)) OnTimeout(command);
}

void CMachineTQx3xGetErrors::OnAnswer(const std::string& answer, const std::string&) {
  if (aborted_) {
    delete this;
    return;
  }
  switch (state_) {
    case 4:
      page_->OnReadProgress(1);
      state_ = 5;
      Send("EST");
      return;
    case 5:
      page_->OnReadProgress(2);
      // OnTimeout passes errorText_ itself as answer, so the copy must come before the clear,
      // which would otherwise empty both.
      currentText_ = answer;
      errorText_.clear();
      state_ = 6;
      OnAnswer("", "");
      return;
    case 6:
      state_ = 7;
      Send("ESTG");
      return;
    default: {
      ITQx3xErrorsPage* page = page_;
      const std::string history = errorText_;
      const std::string current = currentText_;
      // The locals above hold what the page needs, as no member may be read after this.
      delete this;
      page->OnReadProgress(3);
      page->ShowErrors(history, current);
    }
  }
}

void CMachineTQx3xGetErrors::OnTimeout(const std::string&) { OnAnswer(errorText_, ""); }

void CMachineTQx3xGetErrors::OnError(int, const std::string& answerLine, const std::string&) {
  errorText_ += answerLine;
}

void CMachineTQx3xGetErrors::OnWarning(int, const std::string& answerLine, const std::string&) {
  errorText_ += answerLine;
}
