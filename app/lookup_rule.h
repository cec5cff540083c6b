// The window's lookup rule, written once: the search box and the word popup both find an
// entry through it. The rule is a list of steps tried in order; each step moves the table
// to the record it finds. Exact: the first headword that begins with the text as stored.
// Folded: the headword whose folded form (lower case, no diacritics) is the smallest that
// begins with the folded text (ties: table order); only where the folded side index is.
// A further step (word forms) joins the list here, and both users follow it.
#pragma once

#include <QString>
#include <array>

class TALPTable;

enum class TLookupStep { Exact, Folded };

inline constexpr std::array<TLookupStep, 2> kLookupSteps = {TLookupStep::Exact,
                                                            TLookupStep::Folded};

// Moves table (open) to the record that step finds for text, converted to the tables'
// code page; false, and the record unchanged, when the step finds none. Raises what the
// table raises.
bool LocateByStep(TALPTable& table, const char* keyField, const QString& text, TLookupStep step);

// The whole rule: the steps in order, stopping at the first that finds a record.
bool LocateByRule(TALPTable& table, const char* keyField, const QString& text);
