// TWordForms: what the word-form step of the lookup (dataset/word_form_lookup.h) asks of a
// language's spelling dictionary (hunspell, see hunspell_forms.h), in UTF-8. The lookup
// works without one: the word-form step and the spelling suggestions are then skipped.
#pragma once

#include <string>
#include <vector>

class TWordForms {
 public:
  virtual ~TWordForms() = default;
  // Whether the dictionary knows word as written.
  virtual bool Knows(const std::string& word) = 0;
  // The stems of a word form, in the dictionary's order; empty for a word it does not know.
  virtual std::vector<std::string> Stems(const std::string& word) = 0;
  // Known words close to a misspelt word, best first. Slow (up to a second): never on
  // the keystroke path.
  virtual std::vector<std::string> Suggestions(const std::string& word) = 0;
};

// The languages the dictionary directions look words up in (the source language).
enum class TFormsLanguage { Romanian, English };
