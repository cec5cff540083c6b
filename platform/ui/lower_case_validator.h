// Turns every letter that reaches a line edit (typed, pasted, dropped) into lower case,
// Unicode-aware, and keeps the text within maxLength characters.
#pragma once

#include <QValidator>

class TLowerCaseValidator : public QValidator {
 public:
  TLowerCaseValidator(int maxLength, QObject* parent) : QValidator(parent), maxLength_(maxLength) {}

  State validate(QString& input, int& pos) const override {
    input = input.toLower().left(maxLength_);
    pos = std::min(pos, static_cast<int>(input.size()));
    return Acceptable;
  }

 private:
  int maxLength_;
};
