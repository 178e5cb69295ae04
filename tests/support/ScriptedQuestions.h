#pragma once
#include <deque>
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

  platform::Answer Ask(const std::string& text, const std::string& caption, platform::Buttons buttons,
                       platform::Icon icon) override;

  const std::vector<std::string>& Texts() const { return texts_; }
  bool Saw(const std::string& textPart) const;
  void Clear() { texts_.clear(); }

private:
  struct Scripted {
    std::string textPart;
    platform::Answer answer;
  };
  std::deque<Scripted> script_;
  std::vector<std::string> texts_;
};

}  // namespace testing_support
