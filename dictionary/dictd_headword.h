// The headword of a dictd entry. The .index names the entry by its word, which
// dictfmt may have reduced (letters, digits and blanks only, lower case unless
// the dictionary keeps all characters); the article's first line begins with the
// word as written and goes on with what belongs to the article (pronunciation,
// part of speech): "Fachmann /fˈaxman/ <masc, n, sg>", "input/output /ˈɪnpʊt/".
#pragma once

#include <string>
#include <string_view>

// The beginning of firstLine that spells indexWord (letters compared without
// case; characters of firstLine that are neither letters, digits nor blanks may
// stand between them), ending where a word ends; *rest gets what follows it,
// blanks trimmed. When firstLine does not begin so, the index word itself, and
// *rest the whole first line.
std::string DictdHeadword(std::string_view indexWord, std::string_view firstLine,
                          std::string* rest);
