#pragma once
#include "platform/IQuestions.h"

class QString;
class QWidget;

// The core's questions as real message boxes over the main window.
class CMessageBoxQuestions : public platform::IQuestions {
public:
  explicit CMessageBoxQuestions(QWidget* parent = nullptr) : parent_(parent) {}
  platform::Answer Ask(const std::string& text, const std::string& caption, platform::Buttons buttons,
                       platform::Icon icon) override;
  // The same for a text that names a file: shown as the user typed it.
  platform::Answer AskAboutFile(const QString& text, platform::Buttons buttons, platform::Icon icon);
  platform::Answer AskWithDefault(const std::string& text, const std::string& caption, platform::Buttons buttons,
                                  platform::Icon icon, platform::Answer defaultAnswer) override;

private:
  QWidget* parent_;
};
