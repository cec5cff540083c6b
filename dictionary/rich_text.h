// The stored form of a formatted article: a small subset of HTML in UTF-8,
// written only by TRichWriter, which can express nothing else. An article
// that does not begin with kRichMark is plain text (tables of older builds).
//
// OFFSET  SIZE  MEANING
// 0       16    kRichMark, "<!--vexa-rich-->"
// 16      rest  lines separated by "\n"; an empty line stands between blocks
//
// Within a line, only these, properly nested and never crossing a line end:
//   text          UTF-8; "&" "<" ">" written as "&amp;" "&lt;" "&gt;"; blanks
//                 squashed to one space, none at a line's start or end
//   <b> <i> <u> <sub> <sup>                   bold, italic, underline, sub-, superscript
//   <span class="C">, C one of pos (part of speech), gram (grammar label),
//                 ex (example), tr (translation), trs (transcription),
//                 com (comment), col (coloured text)
//   <a href="word:W">  a cross-reference: W the headword, percent-encoded
//   <a href="http://..."> <a href="https://...">   a web address ('"', "'",
//                 "<", ">", blanks and control bytes percent-encoded, "&" as "&amp;")
//   <div class="mN"> ... </div>   the whole line indented N steps (1..9)
// No other element, attribute, scheme or entity is ever written. The plain
// text of an article (RichToPlain) is its text with the tags removed and the
// three entities decoded: the article's lines exactly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kRichMark = "<!--vexa-rich-->";
// The scheme of a cross-reference's address.
inline constexpr std::string_view kWordScheme = "word:";

enum class TRichStyle : uint8_t {
  None,  // an element of the source that gives no formatting: kept only to match its end
  Bold,
  Italic,
  Underline,
  Sub,
  Sup,
  PartOfSpeech,
  Grammar,
  Example,
  Translation,
  Transcription,
  Comment,
  Colour,
  WordLink,
  WebLink,
};

// How lines are written: the stored form (lines separated by "\n"), or as the
// pane gets them (each line a <div>, an empty line a <br>, "\n" between
// them, no mark).
enum class TRichLayout { Stored, Blocks };

// Writes the stored form. Elements are opened only when text follows them and
// are closed at every line end (and opened again on the next line while they
// last); at most kMaxDepth are held at once, deeper ones give no formatting.
class TRichWriter {
 public:
  static constexpr size_t kMaxDepth = 32;
  explicit TRichWriter(TRichLayout layout = TRichLayout::Stored);

  // Text of the article (UTF-8); blanks are squashed as the line goes.
  void Text(std::string_view utf8);
  // Ends the line; an empty line is left out unless keepEmpty.
  void EndLine(bool keepEmpty = false);
  // Indents the line about to begin by steps (1..9; others give none).
  void Indent(int steps);
  // Opens an element of style; key is the caller's name for it, which Close takes.
  void Open(TRichStyle style, int key);
  // Opens a cross-reference to headword (WordLink) or a link to a web address
  // (WebLink, http or https only: any other address opens a None element).
  void OpenLink(TRichStyle style, std::string_view target, int key);
  // Closes the innermost open element of key; nothing when none is open.
  void Close(int key);
  // Also writes the plain text (what RichToPlain gives of the stored form) to
  // *plain, until Finish.
  void KeepPlain(std::string* plain) { plain_ = plain; }
  // Ends the line and closes every element.
  void CloseAll();
  // Whether a link is open (links do not nest).
  bool InLink() const;
  // The stored form, or under Stored plain text when no element or
  // indentation was written; the writer is empty again after it.
  std::string Finish();

 private:
  struct TElement {
    TRichStyle Style;
    int Key;
    std::string Href;  // links only, as written
  };
  void BeginLine();
  void OpenWritten();
  void CloseWritten(size_t down);
  TRichLayout layout_;
  std::string out_;
  std::string* plain_ = nullptr;
  std::vector<TElement> elements_;
  size_t written_ = 0;   // elements_[0, written_) are open in the line
  size_t overflow_ = 0;  // opens past kMaxDepth not yet closed
  size_t lines_ = 0;
  int indent_ = 0;
  bool lineOpen_ = false, pendingSpace_ = false;
  bool tagged_ = false, escaped_ = false;  // whether a tag, an entity was written
};

// Whether an article is in the stored form.
bool IsRichArticle(std::string_view article);
// The plain text of an article (an article that is not in the stored form as it is).
std::string RichToPlain(std::string_view article);
// Plain text written as stored-form text (its lines kept), without kRichMark.
void AppendEscapedRich(std::string_view plain, std::string* out);
// One line of text in style, as stored-form text without kRichMark.
std::string StoredLine(std::string_view text, TRichStyle style);
// Plain text that begins with kRichMark made the stored form of itself, so
// that it is not read as one; other text is left as it is.
void KeepPlainAsPlain(std::string* text);
// The address of a web link when it is http or https ("&amp;"-style entities
// and case tricks decoded first); false for any other.
bool SafeWebAddress(std::string_view href, std::string* address);
// The headword a "word:" address names, or false when href is no cross-reference.
bool WordOfAddress(std::string_view href, std::string* word);
