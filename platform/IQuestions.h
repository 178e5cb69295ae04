#pragma once
#include <string>

namespace platform {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Ok, Cancel, Yes, No, Retry };

// Message boxes and questions to the user. The windows show real boxes;
// tests script the answers.
class IQuestions {
public:
  virtual ~IQuestions() = default;
  virtual Answer Ask(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) = 0;
};

// The process-wide service; tests install their own.
IQuestions& Questions();
void SetQuestions(IQuestions* questions);  // nullptr restores the default

// A message with only an OK button.
void ShowMessage(const std::string& text, const std::string& caption = "Velantro32", Icon icon = Icon::None);

}  // namespace platform
