#include "tools/vexa-table/locate_forms.h"

#include <memory>

#include "dataset/alp_table.h"
#include "dataset/lookup_rule.h"
#include "dataset/word_form_lookup.h"
#include "base/codepage/codepage.h"
#include "platform/spell/hunspell_forms.h"

namespace {

constexpr const char* kArrow = " \xE2\x86\x92 ";  // " → "

// The headword language of a dictionary table, known by its first column's name.
bool HeadwordLanguage(const TALPTable& table, TFormsLanguage& language) {
  if (table.FieldCount() == 0) return false;
  const std::string name = table.Fields(0)->FieldName();
  if (name == "ROMANA") language = TFormsLanguage::Romanian;
  else if (name == "ENGLEZA") language = TFormsLanguage::English;
  else return false;
  return true;
}

// Windows-1250 capitals above ASCII and their small letters.
constexpr std::pair<uint8_t, uint8_t> kCapitals1250[] = {
    {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA3, 0xB3},
    {0xA5, 0xB9}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xBC, 0xBE}};

}  // namespace

std::string LowerCaseBytes(const std::string& bytes, const std::string& encoding) {
  const bool cp1250 = encoding == "windows-1250" || encoding == "CP1250";
  std::string lower(bytes);
  for (char& c : lower) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 'A' && b <= 'Z') c = static_cast<char>(b - 'A' + 'a');
    if (!cp1250) continue;
    // These capitals lie 0x20 below their small letters: 0xC2 (Â) becomes 0xE2 (â). 0xD7 is the
    // multiplication sign and stays. Tests read b, the byte as it came, so a letter is not mapped
    // twice.
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7) c = static_cast<char>(b + 0x20);
    for (const auto& [capital, small] : kCapitals1250)
      if (b == capital) c = static_cast<char>(small);
  }
  return lower;
}

TFormsAnswer LocateWithForms(TALPTable& table, const std::string& key, const std::string& encoding) {
  TFormsAnswer answer;
  if (const auto step = LocateByRule(table, key, kLookupStepsWithoutForms)) {
    answer.Found = true;
    answer.Rule = LookupStepName(*step);
    return answer;
  }
  if (key.empty()) return answer;
  // A table of another language gets the suggestions from its own headwords only; the
  // spelling dictionary is loaded only when the steps without it found nothing.
  TFormsLanguage language = TFormsLanguage::English;
  const bool known = HeadwordLanguage(table, language);
  const std::unique_ptr<TWordForms> forms = known ? OpenHunspellForms(language) : nullptr;
  TWordFormLookup lookup(table, language, encoding);
  lookup.SetForms(forms.get());
  if (LocateByStep(table, key, TLookupStep::WordForm, &lookup)) {
    answer.Found = true;
    answer.Rule = ToUtf8(key, encoding) + kArrow + ToUtf8(table.Fields(0)->DisplayText(), encoding);
    return answer;
  }
  for (const std::string& near : lookup.Suggest(key))
    answer.Suggestions.push_back(ToUtf8(near, encoding));
  return answer;
}
