// StarDict 2.4.2 and 3.0.0: NAME.ifo (key=value lines), NAME.idx or
// NAME.idx.gz (headword, zero byte, offset and size high byte first; offsets
// of 32 or 64 bits), NAME.dict or NAME.dict.dz (articles), and an optional
// NAME.syn (synonym, zero byte, 32-bit number of an .idx entry). Every count,
// offset and size read from these files is checked before it is used.
#include <algorithm>
#include <cstring>
#include <map>

#include "dictionary/article.h"
#include "dictionary/article_window.h"
#include "dictionary/clip_text.h"
#include "dictionary/dict_text.h"
#include "dictionary/ordered_parts.h"
#include "dictionary/progress.h"
#include "dictionary/rich_markup.h"
#include "dictionary/stardict.h"

namespace {

constexpr std::string_view kIfoMagic = "StarDict's dict ifo file";

// Accepts decimal digits only, so a sign, a blank or an empty text fails. Nineteen digits at most
// keep the sum within 64 bits: the largest, 9999999999999999999, is below 2^64. On failure *value
// is left as it was.
bool ParseCount(const std::string& text, uint64_t* value) {
  if (text.empty() || text.size() > 19) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  *value = v;
  return true;
}

// Shifts in one byte at a time, so the result doesn't depend on the machine's byte order: 00 00 01
// 02 gives 1 * 256 + 2 = 258. The caller must have checked that the bytes are there, and bytes
// must not pass 8.
uint64_t ReadBE(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// The files beside the .ifo may be empty (no entries, no synonyms).
bool ReadFile(const std::string& path, std::string* out, std::string* error) {
  return ReadMaybeCompressed(path, out, error, /*emptyAllowed=*/true);
}

// Asked without opening: a pipe is opened (and read) once, by its reader.
bool Exists(const std::string& path) { return PathExists(path); }

// strchr also finds the string's closing zero, so a zero type byte has to be ruled out separately.
bool IsTextType(char t) { return std::strchr("mlgtxh", t) != nullptr && t != 0; }

}  // namespace

bool ParseStarDictIfo(std::string_view text, TStarDictInfo* info, std::string* error) {
  // A UTF-8 byte order mark (three bytes) may stand before the magic.
  if (!text.starts_with("\xEF\xBB\xBF") ? !text.starts_with(kIfoMagic)
                                        : !text.substr(3).starts_with(kIfoMagic)) {
    *error = "not a StarDict .ifo file (it must begin with \"StarDict's dict ifo file\")";
    return false;
  }
  // Looking up a missing key with [] gives an empty string, so below "absent" and "present but
  // empty" are treated alike.
  std::map<std::string, std::string> keys;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t eq = line.find('=');
    // The line is split at its first '=', so "a=b=c" gives key "a" and value "b=c". A repeated key
    // keeps its last value; a line without '=', such as the magic, is passed over.
    if (eq != std::string_view::npos) keys[std::string(line.substr(0, eq))] = line.substr(eq + 1);
    start = end + 1;
  }
  info->Version = keys["version"];
  if (info->Version != "2.4.2" && info->Version != "3.0.0") {
    *error = "StarDict version \"" + info->Version + "\" is not 2.4.2 or 3.0.0";
    return false;
  }
  if (!ParseCount(keys["wordcount"], &info->WordCount)) {
    *error = "the .ifo file has no valid wordcount";
    return false;
  }
  // An absent size leaves IdxFileSize as the caller had it, 0 in a fresh info, which ReadStarDict
  // takes as nothing to compare.
  if (!keys["idxfilesize"].empty() && !ParseCount(keys["idxfilesize"], &info->IdxFileSize)) {
    *error = "the .ifo file has an invalid idxfilesize";
    return false;
  }
  const std::string bits = keys["idxoffsetbits"];
  // No value means 32 bits; 0 stands for an unsupported width and is refused just below, as is 64
  // in a 2.4.2 dictionary.
  info->OffsetBits = bits.empty() ? 32 : bits == "32" ? 32 : bits == "64" ? 64 : 0;
  if (info->OffsetBits == 0 || (info->OffsetBits == 64 && info->Version != "3.0.0")) {
    *error = "the .ifo file has an invalid idxoffsetbits \"" + bits + "\"";
    return false;
  }
  if (!keys["synwordcount"].empty() && !ParseCount(keys["synwordcount"], &info->SynWordCount)) {
    *error = "the .ifo file has an invalid synwordcount";
    return false;
  }
  info->SameTypeSequence = keys["sametypesequence"];
  info->BookName = keys["bookname"];
  return true;
}

// Must be given the same bytes the entry was parsed from. The result is a view into them; a start
// past their end gives an empty word.
std::string_view TStarDictWord::WordIn(std::string_view idx) const {
  if (WordAt >= idx.size()) return {};
  const std::string_view rest = idx.substr(WordAt);
  return rest.substr(0, rest.find('\0'));
}

bool ParseStarDictIdx(std::string_view idx, const TStarDictInfo& info,
                      std::vector<TStarDictWord>* words, std::string* error) {
  // WordAt holds a headword's position in 32 bits, so a larger index could not be addressed.
  if (idx.size() > UINT32_MAX) {
    *error = "a .idx of more than 4 GiB (" + std::to_string(idx.size()) + " bytes)";
    return false;
  }
  const int offsetBytes = info.OffsetBits / 8;
  const auto* p = reinterpret_cast<const uint8_t*>(idx.data());
  size_t at = 0;
  words->clear();
  // The shortest entry takes 9 bytes (an empty headword's zero, a 4-byte offset, a 4-byte size).
  // Capping by that keeps a wildly wrong wordcount from reserving huge memory: 900 bytes of index
  // reserve at most 100 entries.
  words->reserve(static_cast<size_t>(std::min<uint64_t>(info.WordCount, idx.size() / 9)));
  while (at < idx.size()) {
    const void* zero = std::memchr(p + at, 0, idx.size() - at);
    if (!zero) {
      *error = "damaged .idx: headword without its end at byte " + std::to_string(at);
      return false;
    }
    const size_t end = static_cast<size_t>(static_cast<const uint8_t*>(zero) - p);
    // After the zero byte there must be 8 bytes, or 12 with 64-bit offsets. Since end is inside
    // idx, the subtraction can't wrap.
    if (idx.size() - end - 1 < static_cast<size_t>(offsetBytes + 4)) {
      *error = "damaged .idx: entry cut short at byte " + std::to_string(at);
      return false;
    }
    TStarDictWord w;
    w.WordAt = static_cast<uint32_t>(at);
    w.Offset = ReadBE(p + end + 1, offsetBytes);
    w.Size = static_cast<uint32_t>(ReadBE(p + end + 1 + offsetBytes, 4));
    words->push_back(w);
    // With 32-bit offsets, "cat" at byte 0 has its zero at 3, its offset at 4 to 7 and its size at
    // 8 to 11, so the next entry starts at 3 + 1 + 4 + 4 = 12.
    at = end + 1 + offsetBytes + 4;
  }
  // Once this holds, an entry number below wordcount is also a valid position in words, which the
  // synonym check relies on.
  if (words->size() != info.WordCount) {
    *error = "damaged .idx: " + std::to_string(words->size()) + " entries, the .ifo says " +
             std::to_string(info.WordCount);
    return false;
  }
  return true;
}

// Each Word stored in out is a view into syn, so syn's bytes must outlive the list. Synonyms read
// before a damaged entry stay in out when this fails.
bool ParseStarDictSyn(std::string_view syn, uint64_t wordCount, std::vector<TStarDictSynonym>* out,
                      std::string* error) {
  const auto* p = reinterpret_cast<const uint8_t*>(syn.data());
  for (size_t at = 0; at < syn.size();) {
    const void* zero = std::memchr(p + at, 0, syn.size() - at);
    if (!zero) {
      *error = "damaged .syn: synonym without its end at byte " + std::to_string(at);
      return false;
    }
    const size_t end = static_cast<size_t>(static_cast<const uint8_t*>(zero) - p);
    if (syn.size() - end - 1 < 4) {
      *error = "damaged .syn: entry cut short at byte " + std::to_string(at);
      return false;
    }
    const uint64_t index = ReadBE(p + end + 1, 4);
    // Entries are numbered from 0, so with a wordcount of 10 the last valid index is 9.
    if (index >= wordCount) {
      *error = "damaged .syn: synonym \"" + ClipText(syn.substr(at, end - at)) +
               "\" points at entry " + std::to_string(index) + ", past wordcount " +
               std::to_string(wordCount);
      return false;
    }
    out->push_back({syn.substr(at, end - at), static_cast<uint32_t>(index)});
    // Steps over the zero byte and the 4-byte entry number.
    at = end + 5;
  }
  return true;
}

namespace {

// "[phonetic] " as a transcription at the start of the article's first line.
void PutTranscription(std::string_view phonetic, std::string* stored) {
  std::string mark = "<span class=\"trs\">[";
  AppendEscapedRich(phonetic, &mark);
  mark.append("]</span>");
  // A plain article has to become rich to carry the span, so its text is escaped first; otherwise
  // a '<' in it would be read as markup.
  if (!IsRichArticle(*stored)) {
    std::string rich(kRichMark);
    rich.append(mark).append(stored->empty() ? "" : " ");
    AppendEscapedRich(*stored, &rich);
    *stored = std::move(rich);
    return;
  }
  size_t at = kRichMark.size();
  // When the article opens with a div, the transcription goes just inside it, so that it shares
  // the first line instead of standing before the block.
  if (stored->compare(at, 4, "<div") == 0) at = stored->find('>', at) + 1;
  stored->insert(at, mark + " ");
}

}  // namespace

// Walks the fields with one cursor, at, collecting transcriptions apart from the other text and
// joining them at the end. For types "tm" and the data "kat", a zero byte, "a pet", the first
// field gives "kat" and moves at to 4, the last takes "a pet", and the part becomes "[kat] a pet".
// Parts are appended only on success, but skippedTypes may already have grown when it fails.
bool StarDictArticleParts(std::string_view data, const std::string& sameTypes,
                          std::vector<std::string>* parts, std::vector<char>* skippedTypes,
                          std::string* article) {
  std::string phonetic;
  std::vector<std::string> texts;
  TRichWriter writer;
  std::string plain;
  // The writer fills plain alongside the rich text, so one pass over the markup yields both forms.
  writer.KeepPlain(&plain);
  size_t at = 0;
  auto field = [&](char type, bool last) -> bool {
    std::string_view body;
    // A lower-case type ends at a zero byte, any other has a 4-byte size in front. The last field
    // of a sametypesequence has neither and runs to the end of the article.
    if (std::islower(static_cast<unsigned char>(type))) {
      size_t end = last ? data.size() : data.find('\0', at);
      // A field lacking its zero byte is taken to the end of the data, not refused.
      if (end == std::string_view::npos) end = data.size();
      body = data.substr(at, end - at);
      // Only a last field can still have a zero here, since the others were cut before theirs.
      if (!body.empty() && body.back() == '\0') body.remove_suffix(1);
      at = std::min(data.size(), end + 1);
    } else {
      if (last && !sameTypes.empty()) {
        body = data.substr(at);
        at = data.size();
      } else {
        if (data.size() - at < 4) return false;
        const uint64_t n = ReadBE(reinterpret_cast<const uint8_t*>(data.data() + at), 4);
        // Compares with what is left after the size itself: in 10 remaining bytes a size of 6 fits
        // and 7 is refused.
        if (n > data.size() - at - 4) return false;
        body = data.substr(at + 4, n);
        at += 4 + n;
      }
    }
    // Tested only after at has moved past the body, so that the field after a skipped one is still
    // found.
    if (!IsTextType(type)) {
      skippedTypes->push_back(type);
      return true;
    }
    if (type == 't') {
      std::vector<std::string> p;
      ArticleParts(body, TArticleMarkup::Plain, &p);
      for (const std::string& s : p) phonetic += (phonetic.empty() ? "" : " ") + s;
      return true;
    }
    const TArticleMarkup markup =
        type == 'm' || type == 'l' ? TArticleMarkup::Plain : TArticleMarkup::Tags;
    MarkupToRich(body, markup,
                 type == 'x' ? std::vector<std::string_view>{"k"} : std::vector<std::string_view>{},
                 &writer);
    // Ends whatever this field left open before the next field writes to the same writer.
    writer.CloseAll();
    return true;
  };
  if (!sameTypes.empty()) {
    for (size_t i = 0; i < sameTypes.size(); ++i)
      if (!field(sameTypes[i], i + 1 == sameTypes.size())) return false;
  } else {
    while (at < data.size()) {
      const char type = data[at++];
      if (!field(type, false)) return false;
    }
  }
  std::string stored = writer.Finish();
  AppendLines(plain, &texts);
  if (!phonetic.empty()) {
    // An article with nothing but a transcription still yields one part.
    if (texts.empty()) texts.push_back("[" + phonetic + "]");
    else texts.front() = "[" + phonetic + "] " + texts.front();
    PutTranscription(phonetic, &stored);
  }
  parts->insert(parts->end(), texts.begin(), texts.end());
  if (article) *article = IsRichArticle(stored) ? std::move(stored) : std::string();
  return true;
}

namespace {

constexpr size_t kChunkWords = 1024;   // words whose articles are worked out on one thread
constexpr size_t kChunksWorking = 6;   // chunks worked out at once, at most

// The articles of words [Begin, Begin + Sizes.size()) one after the other, copied
// in .idx order, and their parts once worked out (StarDictArticleParts).
struct TStarDictChunk {
  struct TParsed {
    std::vector<std::string> Parts;
    std::vector<char> Skipped;
    std::string Stored;
    bool Ok = false;
  };
  size_t Begin = 0;
  std::string Articles;
  std::vector<uint32_t> Sizes;
  std::vector<TParsed> Parsed;
  std::string Error;  // the failure that ended reading after these words, if any

  // Cuts Articles back into single articles by Sizes, whose sum must equal its length. It touches
  // only the chunk and sameTypes, so chunks can be parsed side by side.
  void Parse(const std::string& sameTypes) {
    Parsed.resize(Sizes.size());
    std::string_view rest = Articles;
    for (size_t n = 0; n < Sizes.size(); ++n) {
      TParsed& p = Parsed[n];
      p.Ok = StarDictArticleParts(rest.substr(0, Sizes[n]), sameTypes, &p.Parts, &p.Skipped,
                                  &p.Stored);
      rest.remove_prefix(Sizes[n]);
    }
    // Swapping with an empty string gives the memory back, which clear() need not do; the parsed
    // chunk may have to wait for its turn.
    std::string().swap(Articles);
  }
};

}  // namespace

bool ReadStarDict(const std::string& ifoPath, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
                  std::string* error) {
  // Drops the four characters of ".ifo"; the caller must pass a path ending in such an extension.
  const std::string base = ifoPath.substr(0, ifoPath.size() - 4);
  std::string ifo, idx, syn;
  if (!ReadMaybeCompressed(ifoPath, &ifo, error)) return false;
  TStarDictInfo info;
  if (!ParseStarDictIfo(ifo, &info, error)) {
    *error = ifoPath + ": " + *error;
    return false;
  }
  const std::string idxPath = Exists(base + ".idx") ? base + ".idx" : base + ".idx.gz";
  if (!Exists(idxPath)) {
    *error = "cannot read " + base + ".idx or " + base + ".idx.gz: neither is there";
    return false;
  }
  if (!ReadFile(idxPath, &idx, error)) return false;
  // The size is compared only for a plain .idx, not for the .idx.gz.
  if (idxPath == base + ".idx" && info.IdxFileSize != 0 && idx.size() != info.IdxFileSize) {
    *error = idxPath + ": " + std::to_string(idx.size()) + " bytes, the .ifo says " +
             std::to_string(info.IdxFileSize);
    return false;
  }
  std::vector<TStarDictWord> words;
  if (!ParseStarDictIdx(idx, info, &words, error)) {
    *error = idxPath + ": " + *error;
    return false;
  }
  const std::string dictPath = Exists(base + ".dict.dz") ? base + ".dict.dz" : base + ".dict";
  // Equal offsets still count as ascending, so words sharing one article don't spoil the order.
  const bool ascending = std::is_sorted(
      words.begin(), words.end(), [](const auto& a, const auto& b) { return a.Offset < b.Offset; });
  TArticleWindow dict;
  if (!dict.Open(dictPath, ascending, error)) return false;
  std::vector<TStarDictSynonym> synonyms;
  if (Exists(base + ".syn")) {
    if (!ReadFile(base + ".syn", &syn, error)) return false;
    if (!ParseStarDictSyn(syn, info.WordCount, &synonyms, error)) {
      *error = base + ".syn: " + *error;
      return false;
    }
    // Sorting by entry lets one cursor, nextSyn, follow the words in a single pass; the stable
    // sort keeps the file's order among synonyms of the same entry.
    std::stable_sort(synonyms.begin(), synonyms.end(),
                     [](const auto& a, const auto& b) { return a.Index < b.Index; });
  }
  sink->Expect(dict.TextSizeHint());
  TProgress progress("reading " + BaseNameOf(ifoPath), static_cast<int64_t>(words.size()));
  size_t nextSyn = 0;
  // The chunks' entries go to the sink in order; false (error set) at a damaged
  // article or the failure that ended reading.
  auto use = [&](TStarDictChunk& chunk) {
    for (size_t n = 0; n < chunk.Parsed.size(); ++n) {
      const size_t i = chunk.Begin + n;
      progress.Advance(static_cast<int64_t>(i));
      const TStarDictWord& w = words[i];
      const std::string_view word = w.WordIn(idx);
      const TStarDictChunk::TParsed& p = chunk.Parsed[n];
      // Must come before the Ok test: such an article was replaced by an empty one, whose parse
      // result means nothing.
      if (w.Size > kMaxArticleBytes) {
        skips->Add("article longer than 1 MiB, left out", std::string(word));
        // The synonyms of a word left out are dropped with it. Without this step nextSyn would
        // stay on them and no later synonym would match.
        for (; nextSyn < synonyms.size() && synonyms[nextSyn].Index == i; ++nextSyn) {
        }
        continue;
      }
      if (!p.Ok) {
        *error = dictPath + ": the article of \"" + ClipText(word) + "\" is damaged";
        return false;
      }
      for (char t : p.Skipped)
        skips->Add(std::string("StarDict article part of type '") + t + "' (not text)",
                   std::string(word));
      ++*entries;
      sink->Entry(SquashBlanks(word), p.Parts, {});
      // With sorted entry numbers 2, 2, 5, word 2 takes the first two synonyms and nextSyn then
      // waits for word 5. Synonyms count as entries of their own.
      for (; nextSyn < synonyms.size() && synonyms[nextSyn].Index == i; ++nextSyn) {
        ++*entries;
        sink->Entry(SquashBlanks(synonyms[nextSyn].Word), p.Parts, p.Stored);
      }
    }
    // Looked at after the chunk's words, so those read before the failure still reach the sink.
    if (chunk.Error.empty()) return true;
    *error = chunk.Error;
    return false;
  };
  TOrderedParts<TStarDictChunk> chunks(kChunksWorking, use);
  bool failed = false;
  for (size_t begin = 0; begin < words.size() && !failed; begin += kChunkWords) {
    TStarDictChunk chunk;
    chunk.Begin = begin;
    const size_t end = std::min(words.size(), begin + kChunkWords);
    for (size_t i = begin; i < end && !failed; ++i) {
      const TStarDictWord& w = words[i];
      std::string_view article;
      switch (dict.Get(w.Offset, w.Size, &article)) {
        case TArticleWindow::TResult::Got:
          break;
        case TArticleWindow::TResult::PastEnd:
          chunk.Error = dictPath + ": the article of \"" + ClipText(w.WordIn(idx)) + "\" (offset " +
                        std::to_string(w.Offset) + ", " + std::to_string(w.Size) +
                        " bytes) lies past the end of the file (" +
                        std::to_string(dict.TextSize()) + " bytes)";
          failed = true;
          // Leaves the switch and ends the loop through failed. The chunk is still queued with its
          // error, so damage in an earlier article is reported first.
          continue;
        case TArticleWindow::TResult::Failed:
          chunk.Error = dict.Error();
          failed = true;
          continue;
      }
      // An article too long is left out when its turn comes: its bytes are not kept.
      if (w.Size > kMaxArticleBytes) article = {};
      chunk.Articles.append(article);
      chunk.Sizes.push_back(static_cast<uint32_t>(article.size()));
    }
    // The articles' parts are worked out on a thread of their own.
    if (!chunks.Begin([chunk = std::move(chunk), &info]() mutable {
          chunk.Parse(info.SameTypeSequence);
          return std::move(chunk);
        }))
      return false;
  }
  // Waits for the chunks still under way before the dictionary file is finished; a failure in use
  // has already set *error.
  if (!chunks.Finish()) return false;
  return dict.Finish(error);
}
