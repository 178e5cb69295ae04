#pragma once
#include <functional>
#include <string>
#include <system_error>

namespace platform {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Ok, Cancel, Yes, No, Retry };

// Message boxes and questions to the user. The windows show real boxes;
// tests script the answers.
class IQuestions {
public:
  virtual ~IQuestions() = default;
  // The default answer is the first button's, as a box has unless told otherwise.
  virtual Answer Ask(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) = 0;
  // As Ask, with the answer that Enter gives; a service that shows no box
  // may take no notice of it.
  virtual Answer AskWithDefault(const std::string& text, const std::string& caption, Buttons buttons, Icon icon,
                                Answer defaultAnswer);
  // As Ask, for a text that names a file: it is in the file system's encoding,
  // not Latin-1, so a box shows the name as typed; a service that shows no box
  // may take it as Ask does.
  virtual Answer AskAboutFile(const std::string& text, const std::string& caption, Buttons buttons, Icon icon);
  // As AskWithDefault, for a question that goes stale while it is up: a box
  // shows text() anew each second and, once text() is empty, closes with
  // moot. A service that shows no box asks once.
  virtual Answer AskLive(const std::function<std::string()>& text, const std::string& caption, Buttons buttons,
                         Icon icon, Answer defaultAnswer, Answer moot);
};

// The answer of a box's first button.
Answer FirstAnswer(Buttons buttons);

// The process-wide service; tests install their own.
IQuestions& Questions();
void SetQuestions(IQuestions* questions);  // nullptr restores the default

// A message with only an OK button.
void ShowMessage(const std::string& text, const std::string& caption = "Velantro32", Icon icon = Icon::None);

// A file that could not be written: the text, then the file and the system's
// reason, each when there is one, on a line of their own, so that a full disk
// does not read as a write-protected file.
void ShowFileFailure(const std::string& text, const std::string& path, std::error_code error, Icon icon = Icon::None);

}  // namespace platform
