/*
 * Declares the message-box form of the questions interface; its one piece of state is the parent
 * its boxes are shown over.
 */
#pragma once
#include "platform/IQuestions.h"

class QWidget;

// The core's questions as real message boxes over the main window.
class CMessageBoxQuestions : public platform::IQuestions {
public:
  explicit CMessageBoxQuestions(QWidget* parent = nullptr) : parent_(parent) {}
  platform::Answer Ask(const std::string& text, const std::string& caption, platform::Buttons buttons,
                       platform::Icon icon) override;
  platform::Answer AskWithDefault(const std::string& text, const std::string& caption, platform::Buttons buttons,
                                  platform::Icon icon, platform::Answer defaultAnswer) override;
  platform::Answer AskAboutFile(const std::string& text, const std::string& caption, platform::Buttons buttons,
                                platform::Icon icon) override;
  // text is called again each second while the box is open; once it gives an empty string, the box
  // closes and moot is the answer.
  platform::Answer AskLive(const std::function<std::string()>& text, const std::string& caption,
                           platform::Buttons buttons, platform::Icon icon, platform::Answer defaultAnswer,
                           platform::Answer moot) override;

private:
  // Not owned; when null, the boxes have no parent.
  QWidget* parent_;
};
