#include "tests/support/ScriptedQuestions.h"

#include <gtest/gtest.h>

namespace testing_support {

ScriptedQuestions::ScriptedQuestions() { platform::SetQuestions(this); }

ScriptedQuestions::~ScriptedQuestions() {
  platform::SetQuestions(nullptr);
  for (const auto& left : script_) ADD_FAILURE() << "scripted question never asked: " << left.textPart;
}

void ScriptedQuestions::Expect(const std::string& textPart, platform::Answer answer) {
  script_.push_back({textPart, answer});
}

platform::Answer ScriptedQuestions::Ask(const std::string& text, const std::string&, platform::Buttons buttons,
                                        platform::Icon) {
  texts_.push_back(text);
  if (!script_.empty() && text.find(script_.front().textPart) != std::string::npos) {
    const platform::Answer answer = script_.front().answer;
    script_.pop_front();
    return answer;
  }
  if (buttons != platform::Buttons::Ok) {
    ADD_FAILURE() << "unscripted question: " << text;
    return platform::Answer::Cancel;
  }
  return platform::Answer::Ok;
}

bool ScriptedQuestions::Saw(const std::string& textPart) const {
  for (const auto& t : texts_)
    if (t.find(textPart) != std::string::npos) return true;
  return false;
}

}  // namespace testing_support
