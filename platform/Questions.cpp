/*
 * Routes questions through one replaceable service, which at the start is a console one that
 * prints to stderr and answers without waiting for input. The base class builds its richer
 * questions on simpler ones: AskLive falls back on AskWithDefault, and that and AskAboutFile on
 * Ask, so a service needs to supply Ask alone. The console service turns this round, with Ask
 * calling its own AskWithDefault.
 */
#include "platform/IQuestions.h"

#include <cstdio>

namespace platform {

namespace {

// Without a window system the question goes to stderr and takes the default answer.
class ConsoleQuestions : public IQuestions {
public:
  Answer Ask(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) override {
    return AskWithDefault(text, caption, buttons, icon, FirstAnswer(buttons));
  }
  // Has to be overridden here: the base version calls Ask, and the two would call each other
  // without end.
  Answer AskWithDefault(const std::string& text, const std::string& caption, Buttons, Icon,
                        Answer defaultAnswer) override {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return defaultAnswer;
  }
};

ConsoleQuestions consoleQuestions;
IQuestions* current = &consoleQuestions;

}  // namespace

Answer IQuestions::AskWithDefault(const std::string& text, const std::string& caption, Buttons buttons, Icon icon,
                                  Answer) {
  return Ask(text, caption, buttons, icon);
}

Answer IQuestions::AskAboutFile(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) {
  return Ask(text, caption, buttons, icon);
}

Answer IQuestions::AskLive(const std::function<std::string()>& text, const std::string& caption, Buttons buttons,
                           Icon icon, Answer defaultAnswer, Answer moot) {
  const std::string now = text();
  if (now.empty()) return moot;
  return AskWithDefault(now, caption, buttons, icon, defaultAnswer);
}

Answer FirstAnswer(Buttons buttons) {
  switch (buttons) {
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return Answer::Yes;
    case Buttons::RetryCancel: return Answer::Retry;
    case Buttons::Ok:
    case Buttons::OkCancel: break;
  }
  return Answer::Ok;
}

IQuestions& Questions() { return *current; }

// The pointer is kept without ownership, so an installed service must outlive its use here.
void SetQuestions(IQuestions* questions) { current = questions ? questions : &consoleQuestions; }

void ShowMessage(const std::string& text, const std::string& caption, Icon icon) {
  current->Ask(text, caption, Buttons::Ok, icon);
}

void ShowFileFailure(const std::string& text, const std::string& path, std::error_code error, Icon icon) {
  std::string line = path;
  // A path /a/b on a full disk gives "/a/b: No space left on device"; without a path the reason
  // stands alone.
  if (error) line += (path.empty() ? "" : ": ") + error.message();
  current->AskAboutFile(line.empty() ? text : text + "\r\n" + line, "Velantro32", Buttons::Ok, icon);
}

}  // namespace platform
