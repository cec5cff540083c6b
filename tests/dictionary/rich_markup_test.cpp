// The stored form of formatted articles: what each source's markup becomes,
// its plain text, and that nothing but the stored form's own elements ever
// comes out, whatever the source holds.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "dictionary/dsl.h"
#include "dictionary/rich_markup.h"
#include "dictionary/rich_text.h"
#include "dictionary/stardict.h"

namespace {

// A std::string, so that the tables below can join it to literals with +.
const std::string kMark(kRichMark);

// Runs one piece of markup through a writer of its own, so elements left open in one case cannot
// reach the next. The elements named in drop lose their text as well as their tags. The result
// begins with the mark only if some formatting came out; otherwise it is plain text, unescaped.
std::string Stored(std::string_view markup, TArticleMarkup kind = TArticleMarkup::Tags,
                   const std::vector<std::string_view>& drop = {}) {
  TRichWriter w;
  MarkupToRich(markup, kind, drop, &w);
  return w.Finish();
}

// Whether text is plain (no mark), or every tag and entity of it is one the
// stored form, or the pane's lines (<div>, <br>), allow.
::testing::AssertionResult OnlyStoredForm(const std::string& text) {
  // Each tag must match as a whole, so one attribute too many fails: <b> passes, <b onclick="x()">
  // does not. Addresses exclude quotes, blanks and angle brackets, so none can end its attribute
  // early. Tags are matched one by one; whether they pair up is not looked at.
  static const std::regex kTag(
      R"re(</?(b|i|u|sub|sup|div)>|<br>|</span>|</a>|</div>|<span class="(pos|gram|ex|tr|trs|com|col)">|)re"
      R"re(<a href="(word:[A-Za-z0-9%._~-]*|https?://[^"'<> ]+)">|<div class="m[1-9]">)re");
  static const std::regex kEntity("&(amp|lt|gt);");
  std::string_view rest = text;
  // The pane's lines carry no mark and are known by their leading <div; other text without the
  // mark is plain and may hold any character.
  const bool pane = rest.substr(0, 4) == "<div";
  if (!pane && !IsRichArticle(rest)) return ::testing::AssertionSuccess();
  if (!pane) rest.remove_prefix(kRichMark.size());
  // A matched entity or tag moves i to its last character and ++i steps past it, so a '>' met here
  // stands outside every tag and should have been escaped.
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '>') return ::testing::AssertionFailure() << "stray '>' in " << text;
    if (rest[i] == '&') {
      const size_t semi = rest.find(';', i);
      if (semi == std::string_view::npos ||
          !std::regex_match(std::string(rest.substr(i, semi - i + 1)), kEntity))
        return ::testing::AssertionFailure() << "entity at " << i << " in " << text;
      i = semi;
    } else if (rest[i] == '<') {
      // The first '>' ends the tag, since no allowed address can contain one.
      const size_t close = rest.find('>', i);
      if (close == std::string_view::npos ||
          !std::regex_match(std::string(rest.substr(i, close - i + 1)), kTag))
        return ::testing::AssertionFailure() << "tag at " << i << " in " << text;
      i = close;
    }
  }
  return ::testing::AssertionSuccess();
}

// In the hostile HTML and DSL tests an empty Stored means that the exact form is not compared; the
// other tests using this struct compare it even when empty.
struct TCase {
  std::string Markup, Stored, Plain;
};

TEST(RichMarkup, TagsBecomeTheStoredForm) {
  // Elements must come out properly nested and whole on each line. In "<B>x <I>y</B> z</I>" the
  // </B> closes the inner i first and opens it again afterwards, giving <b>x <i>y</i></b>
  // <i>z</i>. A newline inside <b> likewise closes it and opens it anew on the next line. Letters
  // outside ASCII are percent-encoded in word addresses: ă is the bytes C4 83, so măr becomes
  // m%C4%83r.
  const std::vector<TCase> cases = {
      {"<b>casă</b> mare", kMark + "<b>casă</b> mare", "casă mare"},
      {"<i>a</i><br>b<p>c", kMark + "<i>a</i>\nb\nc", "a\nb\nc"},
      {"<B>x <I>y</B> z</I>", kMark + "<b>x <i>y</i></b> <i>z</i>", "x y z"},
      {"<b>one\ntwo</b>", kMark + "<b>one</b>\n<b>two</b>", "one\ntwo"},
      {"<sub>2</sub><sup>3</sup><u>u</u>", kMark + "<sub>2</sub><sup>3</sup><u>u</u>", "23u"},
      {"x <a href=\"bword://măr\">măr</a>", kMark + "x <a href=\"word:m%C4%83r\">măr</a>", "x măr"},
      {"<a href='https://ex.org/?a=1&amp;b=2'>w</a>",
       kMark + "<a href=\"https://ex.org/?a=1&amp;b=2\">w</a>", "w"},
      {"<font color=red>r</font>", kMark + "<span class=\"col\">r</span>", "r"},
      // XDXF
      {"<k>apple</k> <tr>ˈæpl</tr> <abr>n.</abr> măr",
       kMark + "<span class=\"trs\">ˈæpl</span> "
               "<span class=\"gram\">n.</span> măr",
       "ˈæpl n. măr"},
      {"<ex>an <kref>apple</kref></ex> <co>old</co> <dtrn>d</dtrn>",
       kMark + "<span class=\"ex\">an <a href=\"word:apple\">apple</a></span> "
               "<span class=\"com\">old</span> <span class=\"tr\">d</span>",
       "an apple old d"},
      // What gives no formatting stays plain text.
      {"fruct &amp; pom<br>  măr  ", "fruct & pom\nmăr", "fruct & pom\nmăr"},
      {"<span foreground=\"red\">r</span>", "r", "r"},
      {"<b></b>  <i> </i>", "", ""},
      // Plain text that begins as the stored form does stays the stored form.
      {"&lt;!--vexa-rich--&gt;x", kMark + "&lt;!--vexa-rich--&gt;x", "<!--vexa-rich-->x"},
  };
  for (const TCase& c : cases) {
    // Dropping "k" takes out the XDXF headword with its text, which is why "apple" is gone from
    // the <k> case.
    const std::string stored = Stored(c.Markup, TArticleMarkup::Tags, {"k"});
    EXPECT_EQ(stored, c.Stored) << c.Markup;
    // The plain text is read from the stored form, not from the markup, so this checks the way
    // back as well.
    EXPECT_EQ(RichToPlain(stored), c.Plain) << c.Markup;
    EXPECT_TRUE(OnlyStoredForm(stored));
  }
}

TEST(RichMarkup, HostileHtmlGivesNothingUnsafeAndKeepsTheText) {
  // Entities in an address are decoded before its scheme is judged: jav&#x61;script: is refused,
  // while &#104;ttps: is accepted as https:. A decoded quote is written as %22 and so stays inside
  // the attribute. A '<' with no '>' after it is text. A link inside a link gives only its text to
  // the outer one, and its </a> does not end the outer link.
  const std::vector<TCase> cases = {
      {"a<script>alert(1)</script>b", "", "aalert(1)b"},
      {"<img src=\"http://evil.org/x.png\" onerror=\"alert(1)\">text", "", "text"},
      {"<a href=\"javascript:alert(1)\">click</a>", "", "click"},
      {"<a href=\"jav&#x61;script:alert(1)\">c</a>", "", "c"},
      {"<a href=\" JaVaScRiPt:x\">j</a>", "", "j"},
      {"<a href=\"file:///etc/passwd\">f</a>", "", "f"},
      {"<a href=\"data:text/html,x\">d</a>", "", "d"},
      {"<a href=\"http://\">e</a>", "", "e"},
      {"<a href=\"&#104;ttps://ok.org\">ok</a>", kMark + "<a href=\"https://ok.org\">ok</a>", "ok"},
      {"<a href=\"HTTPS://ok.org/&quot;onmouseover=&quot;x\">q</a>",
       kMark + "<a href=\"https://ok.org/%22onmouseover=%22x\">q</a>", "q"},
      {"<b onclick=\"x()\" style=\"x\">b</b>", kMark + "<b>b</b>", "b"},
      {"<p style=\"background:url(http://evil.org)\">s</p>", "", "s"},
      {"<style>p{background:url(http://e)}</style>t", "", "p{background:url(http://e)}t"},
      {"<svg><circle onload=\"x\"/></svg>t", "", "t"},
      {"<iframe src=\"http://evil.org\"></iframe>i", "", "i"},
      {"<object data=x><embed src=y><form><meta><base href=x><link href=y>o", "", "o"},
      {"<b>unclosed <i>still text", kMark + "<b>unclosed <i>still text</i></b>",
       "unclosed still text"},
      {"<!-- hidden --> kept", "", "kept"},
      {"a < b & c", "", "a < b & c"},
      {"a < b & c > d", "", "a d"},  // read as a tag, as the plain text always was
      {"<span class=\"pos\" onmouseover=\"x\">n.</span>", kMark + "<span class=\"pos\">n.</span>",
       "n."},
      {"<a href=\"https://a.org\"><a href=\"https://b.org\">in</a>out</a>",
       kMark + "<a href=\"https://a.org\">inout</a>", "inout"},
  };
  for (const TCase& c : cases) {
    const std::string stored = Stored(c.Markup);
    if (!c.Stored.empty()) {
      EXPECT_EQ(stored, c.Stored) << c.Markup;
    }
    EXPECT_EQ(RichToPlain(stored), c.Plain) << c.Markup;
    EXPECT_TRUE(OnlyStoredForm(stored)) << c.Markup;
    // Read back as the stored form (a table's article can hold anything): still only that.
    EXPECT_TRUE(OnlyStoredForm(PaneHtml("h", kMark + c.Markup))) << c.Markup;
  }
}

// Deep, unclosed or endless markup costs one pass: each of these would take
// hours if a tag looked back over the elements before it or ahead to the end.
TEST(RichMarkup, DeepAndUnclosedMarkupTakesOnePass) {
  // One look over all the open elements for each of 200000 tags would come to some 20 billion
  // steps.
  const size_t n = 200000;
  std::string nested;
  for (size_t i = 0; i < n; ++i) nested += "<b>";
  nested += "deep";
  for (size_t i = 0; i < n; ++i) nested += "</b>";
  EXPECT_EQ(RichToPlain(Stored(nested)), "deep");
  // No '>' ever follows, so every '<' has to come out as text, without a search to the end for
  // each.
  EXPECT_EQ(RichToPlain(Stored(std::string(n, '<') + "x")), std::string(n, '<') + "x");
  // The address of a <kref> is the text it holds; none is closed here, and still no letter may be
  // lost.
  std::string refs;
  for (size_t i = 0; i < n; ++i) refs += "<kref>a";
  EXPECT_EQ(RichToPlain(Stored(refs)), std::string(n, 'a'));
  std::string anchors;
  // Each link opens inside the one before it, with an <i> between, so both the ban on nested links
  // and the closing of open elements at the end are put under load.
  for (size_t i = 0; i < n; ++i) anchors += "<a href=\"https://x.org\"><i>";
  EXPECT_TRUE(OnlyStoredForm(Stored(anchors + "t")));
}

TEST(RichMarkup, DslCardLinesBecomeTheStoredForm) {
  // A [ref] and the word within << >> become links, the << >> themselves staying as escaped text.
  // [url] makes a link only of an allowed address. [s] is dropped together with its file name, a
  // backslash makes a bracket literal, and ~ stands for the card's headword: with "house", ~s
  // reads "houses".
  const std::vector<TCase> cases = {
      {"[b]casă[/b] [i]mare[/i]", kMark + "<b>casă</b> <i>mare</i>", "casă mare"},
      {"[m2]indented[/m]", kMark + "<div class=\"m2\">indented</div>", "indented"},
      {"[ref]măr[/ref]", kMark + "<a href=\"word:m%C4%83r\">măr</a>", "măr"},
      {"see <<apple>>", kMark + "see &lt;&lt;<a href=\"word:apple\">apple</a>&gt;&gt;",
       "see <<apple>>"},
      {"[url]https://ex.org[/url]", kMark + "<a href=\"https://ex.org\">https://ex.org</a>",
       "https://ex.org"},
      {"[url]javascript:x[/url]", "", "javascript:x"},
      {"[trn]t[/trn] [ex]e[/ex] [com]c[/com] [p]n.[/p] [c red]r[/c] [t]ph[/t]",
       kMark + "<span class=\"tr\">t</span> <span class=\"ex\">e</span> "
               "<span class=\"com\">c</span> <span class=\"gram\">n.</span> "
               "<span class=\"col\">r</span> <span class=\"trs\">ph</span>",
       "t e c n. r ph"},
      {"[s]a.wav[/s]text \\[x\\] ~s", "", "text [x] houses"},
      {"[lang id=1]plain[/lang] [!trs]x[/!trs]", "", "plain x"},
      {"[b]unclosed", kMark + "<b>unclosed</b>", "unclosed"},
  };
  for (const TCase& c : cases) {
    // The leading tab makes this a line of the card's body; in DSL a line without indent is a
    // headword.
    const std::string line = "\t" + c.Markup;
    const TDslCard card = MakeDslCard({"house"}, {line});
    // With an empty Article the checks on stored run on the expected text instead, and Parts is
    // what shows the card's own text.
    const std::string stored = card.Article.empty() ? RichToPlain(c.Plain) : card.Article;
    if (!c.Stored.empty()) {
      EXPECT_EQ(card.Article, c.Stored) << c.Markup;
    }
    EXPECT_EQ(RichToPlain(stored), c.Plain) << c.Markup;
    EXPECT_EQ(card.Parts, std::vector<std::string>{c.Plain}) << c.Markup;
    EXPECT_TRUE(OnlyStoredForm(stored));
  }
}

TEST(RichMarkup, DictdBracesBecomeCrossReferences) {
  // The braces stay as text around the link, and a pair must close on its own line. A reference
  // runs from the first { to the next }, so "{a {b} c}" links "a {b". Source text that begins with
  // the mark is escaped behind a real one, so that it cannot pass for the stored form.
  const std::vector<TCase> cases = {
      {"see: {Einrichtungen}, {Institutionen}",
       kMark + "see: {<a href=\"word:Einrichtungen\">Einrichtungen</a>}, "
               "{<a href=\"word:Institutionen\">Institutionen</a>}",
       "see: {Einrichtungen}, {Institutionen}"},
      {"apple\n{Pyrus malus}", kMark + "apple\n{<a href=\"word:Pyrus%20malus\">Pyrus malus</a>}",
       "apple\n{Pyrus malus}"},
      {"no braces <here>", "no braces <here>", "no braces <here>"},
      {"{unclosed\nnext}", "{unclosed\nnext}", "{unclosed\nnext}"},
      {kMark + "x", kMark + "&lt;!--vexa-rich--&gt;x", kMark + "x"},
      {"{a {b} c}", kMark + "{<a href=\"word:a%20%7Bb\">a {b</a>} c}", "{a {b} c}"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(BracedToRich(c.Markup), c.Stored) << c.Markup;
    // Plain equals Markup in every case: the conversion may add links but must not change a
    // character of the text.
    EXPECT_EQ(RichToPlain(BracedToRich(c.Markup)), c.Plain) << c.Markup;
  }
}

TEST(RichMarkup, StarDictTypesKeepTheirFormatting) {
  // Types holds one letter for each field of Data, in order; Parts is the plain text, one entry a
  // line.
  struct TStarCase {
    std::string Types, Data, Stored;
    std::vector<std::string> Parts;
  };
  // Where two fields follow each other, a zero byte ends the first and the last runs to the end of
  // the data. The lengths are given because a literal alone would stop at that zero: 3 + 1 + 4 = 8
  // for "fon" and "text". Type m is plain text, so its tags stay as characters and no article is
  // made.
  const std::vector<TStarCase> cases = {
      {"h", "<b>x</b><br>y", kMark + "<b>x</b>\ny", {"x", "y"}},
      {"g", "<i>pango</i>", kMark + "<i>pango</i>", {"pango"}},
      {"x", "<k>w</k><kref>v</kref>", kMark + "<a href=\"word:v\">v</a>", {"v"}},
      {"m", "<b>not markup</b>", "", {"<b>not markup</b>"}},
      {"tm",
       std::string("fon\0text", 8),
       kMark + "<span class=\"trs\">[fon]</span> text",
       {"[fon] text"}},
      {"th",
       std::string("a&b\0<div><b>x</b></div>", 23),
       kMark + "<span class=\"trs\">[a&amp;b]</span> <b>x</b>",
       {"[a&b] x"}},
  };
  for (const TStarCase& c : cases) {
    std::vector<std::string> parts;
    std::vector<char> skipped;
    std::string article;
    ASSERT_TRUE(StarDictArticleParts(c.Data, c.Types, &parts, &skipped, &article)) << c.Data;
    EXPECT_EQ(article, c.Stored) << c.Data;
    EXPECT_EQ(parts, c.Parts) << c.Data;
  }
}

TEST(RichMarkup, PaneHtmlShowsEveryLine) {
  // The headword comes first, bold and escaped; an empty line becomes <br>, as an empty <div>
  // would have no height.
  EXPECT_EQ(PaneHtml("a<b", "x & y\n\nz"),
            "<div><b>a&lt;b</b></div>\n<div>x &amp; y</div>\n<br>\n<div>z</div>");
  // A line that is already a <div> keeps its own and is not wrapped in a second.
  EXPECT_EQ(PaneHtml("h", kMark + "<b>x</b>\n\n<div class=\"m2\"><a href=\"word:y\">y</a></div>"),
            "<div><b>h</b></div>\n<div><b>x</b></div>\n<br>\n"
            "<div class=\"m2\"><a href=\"word:y\">y</a></div>");
  // The mark alone does not let markup through: the script tags and the refused address go, their
  // text stays.
  EXPECT_EQ(PaneHtml("h", kMark + "<script>x</script><a href=\"javascript:y\">z</a>"),
            "<div><b>h</b></div>\n<div>xz</div>");
}

TEST(RichMarkup, AddressesAreReadBack) {
  std::string word;
  // %C4%83 and %20 are decoded, while the last %, with no two hex digits after it, is kept as it
  // is.
  ASSERT_TRUE(WordOfAddress("word:m%C4%83r%20ro%", &word));
  EXPECT_EQ(word, "măr ro%");
  EXPECT_FALSE(WordOfAddress("https://x.org", &word));
}

}  // namespace
