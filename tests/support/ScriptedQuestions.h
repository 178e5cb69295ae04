#pragma once
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/IQuestions.h"

namespace testing_support {

// Records every message and question; a question (anything with more than
// an OK button) must have been scripted with Expect, else the test fails.
// Installs itself for its lifetime and fails the test on answers left over.
class ScriptedQuestions : public platform::IQuestions {
public:
  ScriptedQuestions();
  ~ScriptedQuestions() override;

  // The next question whose text contains textPart gets answer.
  void Expect(const std::string& textPart, platform::Answer answer);
  // The next question whose text contains textPart is answered as Enter
  // answers it: with its default answer.
  void ExpectEnter(const std::string& textPart);

  platform::Answer Ask(const std::string& text, const std::string& caption, platform::Buttons buttons,
                       platform::Icon icon) override;
  platform::Answer AskWithDefault(const std::string& text, const std::string& caption, platform::Buttons buttons,
                                  platform::Icon icon, platform::Answer defaultAnswer) override;

  const std::vector<std::string>& Texts() const { return texts_; }
  bool Saw(const std::string& textPart) const;
  // The default answer of the last question whose text contains textPart.
  std::optional<platform::Answer> DefaultOf(const std::string& textPart) const;
  void Clear() {
    texts_.clear();
    defaults_.clear();
  }

private:
  struct Scripted {
    std::string textPart;
    std::optional<platform::Answer> answer;  // none: the default answer
  };
  std::deque<Scripted> script_;
  std::vector<std::string> texts_;
  std::vector<platform::Answer> defaults_;  // one per text
};

}  // namespace testing_support
