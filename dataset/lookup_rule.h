// The dictionary's lookup rule, written once: the window's search box, the word popup
// and `vexa-table locate` find an entry through it. The rule is a list of steps tried
// in order; each step moves the table to the record it finds.
//   Exact: the first headword that begins with the key as stored (byte for byte).
//   Folded: the headword whose folded form (lower case, no diacritics, no punctuation
//     or spaces; dataset/fold.h) is the smallest that begins with the folded key (ties:
//     table order); only where the folded side index is.
//   Word form: the headword a stem of the whole key is (see TWordFormLookup); only with
//     a word-form lookup whose spelling dictionary is set. The table moves only to the
//     very headword the forms lead to.
// Keys are in the table's code page (the window converts with ToAnsiKey).
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

class TALPTable;
class TWordFormLookup;

enum class TLookupStep { Exact, Folded, WordForm };

inline constexpr std::array<TLookupStep, 3> kLookupSteps = {
    TLookupStep::Exact, TLookupStep::Folded, TLookupStep::WordForm};
// The steps that need no spelling dictionary.
inline constexpr std::array<TLookupStep, 2> kLookupStepsWithoutForms = {TLookupStep::Exact,
                                                                        TLookupStep::Folded};

// Moves table (open, its first column the headword) to the record that step finds for
// key; false, and the record unchanged, when the step finds none. Raises what the table
// raises. forms: the table's word-form lookup; without one, or without its spelling
// dictionary, the word-form step finds nothing.
bool LocateByStep(TALPTable& table, const std::string& key, TLookupStep step,
                  TWordFormLookup* forms = nullptr);

// The steps in order, stopping at the first that finds a record: that step, or nothing.
std::optional<TLookupStep> LocateByRule(TALPTable& table, const std::string& key,
                                        std::span<const TLookupStep> steps = kLookupSteps,
                                        TWordFormLookup* forms = nullptr);

// The step's name as `vexa-table locate --forms` prints it: "exact", "folded", "word form".
const char* LookupStepName(TLookupStep step);
