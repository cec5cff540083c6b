// libFuzzer target over the markup converters. The first byte chooses the
// converter (by its value modulo 5): 0, HTML and Pango tags; 1, XDXF (keys
// left out); 2, the stored form read back as the pane gets it; 3, a DSL card
// line; 4, dictd braces. Whatever comes out must keep the plain text when read
// back as the stored form, and hold nothing but the stored form's elements.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dsl.h"
#include "dictionary/rich_markup.h"
#include "dictionary/rich_text.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Every '<' of the stored form (or the pane's HTML) opens one of its own tags.
void CheckOnlyStoredTags(std::string_view stored) {
  static const std::string_view kOpen[] = {"<b>",
                                           "</b>",
                                           "<i>",
                                           "</i>",
                                           "<u>",
                                           "</u>",
                                           "<sub>",
                                           "</sub>",
                                           "<sup>",
                                           "</sup>",
                                           "</a>",
                                           "</span>",
                                           "</div>",
                                           "<span class=\"",
                                           "<a href=\"word:",
                                           "<a href=\"http://",
                                           "<a href=\"https://",
                                           "<div class=\"m",
                                           "<div>",
                                           "<br>"};
  const size_t from = IsRichArticle(stored) ? kRichMark.size() : 0;
  for (size_t at = stored.find('<', from); at != std::string_view::npos;
       at = stored.find('<', at + 1)) {
    bool known = false;
    for (std::string_view open : kOpen) known = known || stored.substr(at, open.size()) == open;
    Check(known);
    const size_t end = stored.find('>', at);
    Check(end != std::string_view::npos);
    // One attribute at most, its value in double quotes, nothing after it.
    const std::string_view tag = stored.substr(at, end - at + 1);
    size_t quotes = 0;
    for (size_t k = 1; k < tag.size(); ++k) {
      Check(tag[k] != '\'' && tag[k] != '\n' && tag[k] != '<');
      quotes += tag[k] == '"';
    }
    Check(quotes == 0 || (quotes == 2 && tag.substr(tag.size() - 2) == "\">"));
  }
}

void CheckStored(const std::string& stored) {
  if (!IsRichArticle(stored)) return;
  CheckOnlyStoredTags(stored);
  TRichWriter again;
  MarkupToRich(stored, TArticleMarkup::Stored, {}, &again);
  Check(RichToPlain(again.Finish()) == RichToPlain(stored));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string article;
  std::vector<std::string> parts;
  switch (data[0] % 5) {
    case 0:
      MarkupArticle(bytes, TArticleMarkup::Tags, {}, &article, &parts);
      break;
    case 1:
      MarkupArticle(bytes, TArticleMarkup::Tags, {"k"}, &article, &parts);
      break;
    case 2:
      CheckOnlyStoredTags(PaneHtml("h", std::string(kRichMark) + std::string(bytes)));
      return 0;
    case 3:
      article = MakeDslCard({"head"}, {bytes}).Article;
      break;
    default:
      article = BracedToRich(bytes);
      break;
  }
  CheckStored(article);
  return 0;
}
