#pragma once

// How a requester reads the answers to its commands; it decides, with the
// command and the family, which received lines are its answers.
enum class AnswerReading {
  // Files values under the names the lines give.
  kByName,
  // Takes the text after the first "=", or the whole line, as the value of
  // the one thing it asked for.
  kWholeLine,
  // Shows the lines as the controller gave them, whatever they name.
  kAsGiven,
};
