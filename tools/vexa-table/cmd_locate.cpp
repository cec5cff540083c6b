// vexa-table locate TABLE KEY [--no-index] [--context N] [--encoding NAME] [--fold] [--forms]
// Opens TABLE the way the dictionary window does (its folder becomes the
// current folder, the bare file name is the table name, so the side index is
// found beside it), runs Locate with KEY and prints the record found as JSON.
// KEY is first put in lower case, as the window's search box does with what is
// typed, and a character the table's code page lacks is looked for as its
// closest letters (ê as e), as the dictionary builder stores headwords.
#include <locale.h>
#include <unistd.h>
#include <wctype.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "base/codepage/closest_letters.h"
#include "base/codepage/codepage.h"
#include "dataset/alp_article.h"
#include "dataset/alp_table.h"
#include "dataset/lookup_rule.h"
#include "dictionary/rich_markup.h"
#include "engine/memo.h"
#include "tools/vexa-table/command.h"
#include "tools/vexa-table/locate_forms.h"
#include "tools/vexa-table/record_format.h"
#include "tools/vexa-table/table_open.h"

namespace {

constexpr const char* kHelp =
    "usage: vexa-table locate TABLE KEY [--no-index] [--context N | --article [--html]]\n"
    "                          [--encoding NAME] [--fold] [--forms] [--verbose]\n"
    "Finds the first record whose first column begins with KEY (UTF-8), as the\n"
    "dictionary window does, and prints it as {\"recno\": N, \"values\": {...}}.\n"
    "KEY is put in lower case first, as the window's search box does; a character\n"
    "the table's code page lacks is looked for as its closest letters (ê as e).\n"
    "  --no-index      search without the side index (TABLE's name up to its first '.' + \"dx\")\n"
    "  --verbose       say on stderr when the side index was found wrong for TABLE and\n"
    "                  the table was scanned instead (the record found is the same)\n"
    "  --context N     also print the N records after the one found\n"
    "  --article       print the found headword, then its whole article as text: the\n"
    "                  article column's content as stored (UTF-8), or for a table without\n"
    "                  one the other columns of each of the headword's records, a line each\n"
    "  --html          with --article: the headword and article as HTML, as the window's\n"
    "                  article pane gets them (each line a <div>, formatting and links kept)\n"
    "  --encoding NAME code page of Paradox and EJM text (default windows-1250)\n"
    "  --fold          when no first column begins with KEY, the first record of the\n"
    "                  headword whose folded form (lower case, letters with diacritics\n"
    "                  as their base letters, without punctuation and spaces) is the\n"
    "                  smallest that begins with the folded KEY, through the folded\n"
    "                  side index (re.dat -> re-fold.dat/.dx)\n"
    "  --forms         the dictionary window's lookup: KEY in lower case, exact, then\n"
    "                  folded, then the word forms: the stems of KEY in the spelling\n"
    "                  dictionary of the headword language (hunspell ro_RO for ROMANA,\n"
    "                  en_US for ENGLEZA) that are headwords; prints the rule that found\n"
    "                  the record (\"exact\", \"folded\" or \"caselor → casă\") before it;\n"
    "                  when none does, up to five headwords close to KEY on stderr\n"
    "Exit 0 when found; 1 and \"not found\" on stderr when not.\n";

struct TLocateArgs {
  std::string Table;
  std::string Key;
  bool HaveKey = false;
  bool NoIndex = false;
  bool Verbose = false;
  bool Fold = false;
  bool Forms = false;
  bool Article = false;
  bool Html = false;
  long Context = 0;
  std::string Encoding;  // empty: the table's own (TableTextEncoding)
};

int ParseOptions(const std::vector<std::string>& args, TLocateArgs& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return -1;
    }
    if (a == "--no-index") {
      o.NoIndex = true;
    } else if (a == "--verbose") {
      o.Verbose = true;
    } else if (a == "--fold") {
      o.Fold = true;
    } else if (a == "--forms") {
      o.Forms = true;
    } else if (a == "--article") {
      o.Article = true;
    } else if (a == "--html") {
      o.Html = true;
    } else if (a == "--context" || a == "--encoding") {
      if (i + 1 >= args.size()) return UsageError("locate", a + " needs a value");
      const std::string& v = args[++i];
      if (a == "--encoding") {
        if (!IsKnownCodePage(v)) return UsageError("locate", "unknown encoding \"" + v + "\"");
        o.Encoding = v;
      } else {
        char* end = nullptr;
        o.Context = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end != '\0' || o.Context < 0 || o.Context > 1000000)
          return UsageError("locate", "--context needs a count from 0 to 1000000");
      }
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return UsageError("locate", "unknown option " + a);
    } else if (o.Table.empty()) {
      o.Table = a;
    } else if (!o.HaveKey) {
      o.Key = a;
      o.HaveKey = true;
    } else {
      return UsageError("locate", "more than one KEY");
    }
  }
  if (o.Table.empty()) return UsageError("locate", "TABLE missing");
  if (!o.HaveKey) return UsageError("locate", "KEY missing");
  if (o.Article && o.Context > 0) return UsageError("locate", "--article and --context together");
  if (o.Html && !o.Article) return UsageError("locate", "--html without --article");
  return 0;
}

// The code page of the stored bytes the search compares: dBASE and Clarion
// text is stored in the OEM code page, FoxPro's in its own, the other families'
// in the one given (TableTextEncoding).
std::string StoredKeyEncoding(const TTableHandle* h, const std::string& given) {
  const bool oem = (IsDBaseFamily(h->Format) && !IsFoxProFamily(h->Format)) ||
                   IsClarionFamily(h->Format);
  return oem ? "CP866" : TableTextEncoding(h, given);
}

// The C.UTF-8 locale, loaded at the first call; null when it is missing.
locale_t Utf8Locale() {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return utf8;
}

// text in lower case by the Unicode rules of the C.UTF-8 locale (ASCII alone
// when that locale is missing); a malformed byte is kept as it is. Text in ASCII
// alone loads no locale.
std::string LowerUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  mbstate_t in{};
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const locale_t utf8 = c < 0x80 ? static_cast<locale_t>(0) : Utf8Locale();
    if (!utf8) {
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c));
      ++i;
      continue;
    }
    wchar_t wide = 0;
    const locale_t old = uselocale(utf8);
    const size_t n = mbrtowc(&wide, text.data() + i, text.size() - i, &in);
    char bytes[MB_LEN_MAX];
    size_t m = static_cast<size_t>(-1);
    if (n != 0 && n <= text.size() - i) {
      mbstate_t outState{};
      m = wcrtomb(bytes, static_cast<wchar_t>(towlower_l(static_cast<wint_t>(wide), utf8)),
                  &outState);
    }
    uselocale(old);
    if (m == static_cast<size_t>(-1) || n == 0 || n > text.size() - i) {
      in = mbstate_t{};
      out.push_back(text[i++]);
      continue;
    }
    out.append(bytes, m);
    i += n;
  }
  return out;
}

// The text of field d of the active record (empty when blank).
bool CellText(TALPTable& t, const TFieldDesc& d, const std::string& encoding, std::string* text) {
  TCell cell;
  if (!ReadCell(t.Handle(), d, t.ActiveBuffer(), encoding, &cell)) return false;
  *text = cell.Type == TCell::ctNull ? std::string() : cell.Text;
  return true;
}

// The headword of the active record as its cell reads, a cut one whole (from its article).
std::string HeadwordText(TALPTable& t, const std::string& encoding) {
  std::string text;
  if (!CellText(t, t.Handle()->Fields[0], encoding, &text)) return {};
  const std::string whole = t.Headword();
  if (whole != t.Fields(0)->AsString()) text = ToUtf8(whole, encoding);
  return text;
}

// The headword of the active record, then the other columns of it and of every record
// after it with the same headword, one line each: the whole article a table without an
// article column holds, spread over records. Memo columns are left out.
bool AppendSpreadArticle(std::string& out, TALPTable& t, const std::string& encoding) {
  const std::vector<TFieldDesc>& fields = t.Handle()->Fields;
  if (fields.empty()) return false;
  const std::string headword = HeadwordText(t, encoding);
  std::string cell;
  out += headword + "\n";
  for (bool first = true; !t.Eof(); first = false) {
    if (!first) {
      t.Next();
      if (t.Eof() || HeadwordText(t, encoding) != headword) break;
    }
    for (size_t f = 1; f < fields.size(); ++f) {
      if (TblIsMemoField(t.Handle(), fields[f])) continue;
      if (!CellText(t, fields[f], encoding, &cell)) return false;
      if (!cell.empty()) out += cell + "\n";
    }
  }
  return true;
}

// The headword of the active record, then its whole article: the article column's text
// as it is stored (UTF-8; a memo column's text decoded from the table's code page), or,
// without an article column or with a blank article, the other columns as
// AppendSpreadArticle gives them. An article that cannot be read (its memo file missing
// or damaged) is warned about on stderr and the other columns are given.
bool AppendArticle(std::string& out, TALPTable& t, const std::string& encoding) {
  TArticle article;
  std::string detail;
  const TArticleRead read = ReadArticle(t, &article, &detail);
  if (read == TArticleRead::Unreadable)
    std::fprintf(stderr, "vexa-table locate: warning: %s; the translation is given instead\n",
                 detail.c_str());
  if (read != TArticleRead::Read || article.Text.empty())
    return AppendSpreadArticle(out, t, encoding);
  out += HeadwordText(t, encoding) + "\n";
  out += RichToPlain(article.InCodePage ? ToUtf8(article.Text, encoding) : article.Text);
  if (out.back() != '\n') out.push_back('\n');
  return true;
}

// The headword and article as AppendArticle finds them, as the article pane gets them.
bool AppendArticleHtml(std::string& out, TALPTable& t, const std::string& encoding) {
  TArticle article;
  if (ReadArticle(t, &article) == TArticleRead::Read && !article.Text.empty()) {
    out += PaneHtml(HeadwordText(t, encoding), article.InCodePage ? ToUtf8(article.Text, encoding) : article.Text);
    out += "\n";
    return true;
  }
  std::string text;
  if (!AppendArticle(text, t, encoding)) return false;
  const size_t head = text.find('\n');
  std::string_view body = std::string_view(text).substr(head + 1);
  if (!body.empty() && body.back() == '\n') body.remove_suffix(1);
  out += PaneHtml(std::string_view(text).substr(0, head), body) + "\n";
  return true;
}

int Refuse(const std::string& message) {
  return ReportError("locate", message, kExitRefused);
}

// "not found" on stderr, and the headwords close to the key on a line of their own.
int NotFound(const std::vector<std::string>& suggestions) {
  std::string message = "not found\n";
  for (size_t i = 0; i < suggestions.size(); ++i)
    message += (i == 0 ? "did you mean: " : ", ") + suggestions[i];
  if (!suggestions.empty()) message += "\n";
  std::fputs(message.c_str(), stderr);
  return kExitNotFound;
}

int RunLocate(const std::vector<std::string>& args) {
  TLocateArgs o;
  if (int code = ParseOptions(args, o)) return code < 0 ? kExitOk : code;

  TALPTable t;
  try {
    if (!OpenTableLikeWindow(o.Table, t)) return Refuse(TblResultMessage(tblCannotOpen));
    TTableHandle* h = t.Handle();
    if (o.NoIndex) h->Index.Forgo();
    std::string key;
    if (!Utf8ToCodePageClosest(LowerUtf8(o.Key), StoredKeyEncoding(h, o.Encoding),
                               TClosestFor::Headword, key))
      return UsageError("locate", "cannot convert KEY to the table's code page");
    const std::string encoding = TableTextEncoding(h, o.Encoding);
    // Every step of the lookup (exact, folded, word forms) is one search: the command
    // searches once and so sets up no watch of the table's files.
    const TblSearchScope lookup(h);
    std::string out;
    if (o.Forms) {
      const std::string keyCase =
          IsFoxProFamily(h->Format) ? encoding : o.Encoding.empty() ? kWindows1250 : o.Encoding;
      const TFormsAnswer answer = LocateWithForms(t, LowerCaseBytes(key, keyCase), encoding);
      if (!answer.Found) return NotFound(answer.Suggestions);
      out = answer.Rule + "\n";
    } else {
      const std::span<const TLookupStep> steps =
          o.Fold ? std::span<const TLookupStep>(kLookupStepsWithoutForms)
                 : std::span<const TLookupStep>(kLookupStepsWithoutForms).first(1);
      const bool found = LocateByRule(t, key, steps).has_value();
      if (o.Verbose && !h->Index.Distrust().empty())
        std::fprintf(stderr,
                     "vexa-table locate: the side index was not trusted (%s); the table "
                     "was scanned\n",
                     h->Index.Distrust().c_str());
      if (!found) return NotFound({});
    }
    if (o.Article) {
      if (!(o.Html ? AppendArticleHtml(out, t, encoding) : AppendArticle(out, t, encoding)))
        return Refuse(TblResultMessage(tblInvalidFieldDesc));
      std::fwrite(out.data(), 1, out.size(), stdout);
      return FinishOutput("locate");
    }
    for (long shown = 0; shown <= o.Context && !t.Eof(); ++shown) {
      if (shown > 0) {
        t.Next();
        if (t.Eof()) break;
      }
      const std::string headword = HeadwordText(t, encoding);
      if (!AppendJsonRecord(out, h, t.RecNo(), t.ActiveBuffer(), encoding, nullptr, &headword))
        return Refuse(TblResultMessage(tblInvalidFieldDesc));
      out.push_back('\n');
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
  } catch (const std::exception& e) {
    return Refuse(e.what());
  }
  return FinishOutput("locate");
}

TCommandRegistrar reg("locate", "find the first record that begins with a key", &RunLocate);

}  // namespace
