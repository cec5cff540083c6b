// The window's lookup rule, written once: the search box and the word popup both find an
// entry through it. The rule is a list of steps tried in order; each step moves the table
// to the record it finds. Exact: the first headword that begins with the text as stored.
// Folded: the headword whose folded form (lower case, no diacritics) is the smallest that
// begins with the folded text (ties: table order); only where the folded side index is.
// Word form: the headword a stem of the whole text is (see TWordFormLookup); only with a
// loaded spelling dictionary. The search box runs that step apart, off the keystroke path,
// once its dictionary has loaded; the popup runs the three in turn.
#pragma once

#include <QString>
#include <array>

class TALPTable;
class TWordFormLookup;

enum class TLookupStep { Exact, Folded, WordForm };

inline constexpr std::array<TLookupStep, 3> kLookupSteps = {
    TLookupStep::Exact, TLookupStep::Folded, TLookupStep::WordForm};

// Moves table (open) to the record that step finds for text, converted to the tables'
// code page; false, and the record unchanged, when the step finds none. Raises what the
// table raises. forms: the table's word-form lookup; without one, or without its spelling
// dictionary, the word-form step finds nothing. It moves the table only to the very
// headword the forms lead to.
bool LocateByStep(TALPTable& table, const char* keyField, const QString& text, TLookupStep step,
                  TWordFormLookup* forms = nullptr);

// The whole rule: the steps in order, stopping at the first that finds a record.
bool LocateByRule(TALPTable& table, const char* keyField, const QString& text,
                  TWordFormLookup* forms = nullptr);
