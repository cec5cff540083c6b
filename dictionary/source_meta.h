// What a dictionary source says about itself: its name and its two languages.
//   StarDict  NAME.ifo      bookname=NAME
//   DSL       NAME.dsl[.dz] #NAME "...", #INDEX_LANGUAGE "...", #CONTENTS_LANGUAGE "..."
//   XDXF      NAME.xdxf     <xdxf lang_from="..." lang_to="...">, <full_name> (or
//                           <full_title>, <title> in the newer layout)
//   dictd     NAME.index    the body of the entry 00-database-short (00databaseshort)
//   any       a FreeDict file name xxx-yyy (freedict-eng-rom.index, deu-eng.ifo):
//             the languages when the source names none
// Languages are given as "en", "ro", or in lower case as the source spells them.
#pragma once

#include <optional>
#include <string>

#include "dictionary/source.h"

// The kinds of dictionary a library holds: bilingual (either direction may be
// turned around) or explanatory (definitions in the headwords' own language,
// never turned around).
enum class TDictKind { RoEn, EnRo, Ro, En };

// "ro-en", "en-ro", "ro", "en".
const char* DictKindName(TDictKind kind);
// The kind a name gives; none for any other text.
std::optional<TDictKind> DictKindOf(const std::string& name);
// The kind of a dictionary from its headwords' and its articles' languages; none
// when one of them is neither Romanian nor English.
std::optional<TDictKind> DictKindOfLanguages(const std::string& from, const std::string& to);

// "dictd", "tsv", "stardict", "dsl", "xdxf".
const char* SourceFormatName(TSourceKind kind);

struct TSourceMeta {
  std::string Name;      // empty when the source names none
  std::string From, To;  // languages of headwords and articles; empty when unknown
};

// "en" for English, "ro" for Romanian (names and ISO 639 codes, any case),
// else the text in lower case.
std::string LanguageCode(const std::string& language);

// Reads what the source at path says of itself. False (error set) when the file
// it is read from cannot be read; a source that names nothing gives an empty meta.
bool ReadSourceMeta(const std::string& path, TSourceMeta* meta, std::string* error);
