/*
 * Answers come from a queue: only its front entry is compared with an arriving text, so questions
 * must come in the order they were scripted. Ask hands over to AskWithDefault, which logs the text
 * and its default before it picks an answer; Saw and DefaultOf search those logs.
 */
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

void ScriptedQuestions::ExpectEnter(const std::string& textPart) { script_.push_back({textPart, std::nullopt}); }

platform::Answer ScriptedQuestions::Ask(const std::string& text, const std::string& caption, platform::Buttons buttons,
                                        platform::Icon icon) {
  return AskWithDefault(text, caption, buttons, icon, platform::FirstAnswer(buttons));
}

platform::Answer ScriptedQuestions::AskWithDefault(const std::string& text, const std::string&,
                                                   platform::Buttons buttons, platform::Icon,
                                                   platform::Answer defaultAnswer) {
  texts_.push_back(text);
  defaults_.push_back(defaultAnswer);
  // A plain OK message that matches uses up the entry too, and an empty textPart matches whatever
  // comes next.
  if (!script_.empty() && text.find(script_.front().textPart) != std::string::npos) {
    const platform::Answer answer = script_.front().answer.value_or(defaultAnswer);
    script_.pop_front();
    return answer;
  }
  // The failure does not stop the caller: it gets Cancel and runs on, and the front entry stays
  // queued.
  if (buttons != platform::Buttons::Ok) {
    ADD_FAILURE() << "unscripted question: " << text;
    return platform::Answer::Cancel;
  }
  return platform::Answer::Ok;
}

std::optional<platform::Answer> ScriptedQuestions::DefaultOf(const std::string& textPart) const {
  // Newest first: with three texts the body sees i as 2, 1, 0, since i is tested before it is
  // decremented.
  for (std::size_t i = texts_.size(); i-- > 0;)
    if (texts_[i].find(textPart) != std::string::npos) return defaults_[i];
  return std::nullopt;
}

bool ScriptedQuestions::Saw(const std::string& textPart) const {
  for (const auto& t : texts_)
    if (t.find(textPart) != std::string::npos) return true;
  return false;
}

}  // namespace testing_support
