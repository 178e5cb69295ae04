#include "platform/IQuestions.h"

#include <cstdio>

namespace platform {

namespace {

// Without a window system the question goes to stderr and takes the first answer.
class ConsoleQuestions : public IQuestions {
public:
  Answer Ask(const std::string& text, const std::string& caption, Buttons buttons, Icon) override {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    switch (buttons) {
      case Buttons::YesNo:
      case Buttons::YesNoCancel: return Answer::Yes;
      case Buttons::RetryCancel: return Answer::Retry;
      default: return Answer::Ok;
    }
  }
};

ConsoleQuestions consoleQuestions;
IQuestions* current = &consoleQuestions;

}  // namespace

IQuestions& Questions() { return *current; }

void SetQuestions(IQuestions* questions) { current = questions ? questions : &consoleQuestions; }

void ShowMessage(const std::string& text, const std::string& caption, Icon icon) {
  current->Ask(text, caption, Buttons::Ok, icon);
}

}  // namespace platform
