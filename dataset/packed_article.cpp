// The packed stored form of articles: zstd frames, a dictionary per memo file.
#include "dataset/packed_article.h"

#define ZSTD_STATIC_LINKING_ONLY   // the magicless frame format
#define ZDICT_STATIC_LINKING_ONLY  // the fast dictionary trainer
#include <zdict.h>
#include <zstd.h>

#include <algorithm>
#include <filesystem>

#include "engine/memo.h"

namespace {

constexpr int kLevel = 3;                          // zstd's default: fast, most of the gain
constexpr size_t kDictionaryCapacity = 110 << 10;  // zstd's usual dictionary size
constexpr size_t kLeastSample = 64 << 10;          // less sample than this trains no dictionary
constexpr size_t kSamplePerDictionaryByte = 10;    // the dictionary at most a tenth of the sample

struct TCCtxFree {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct TCDictFree {
  void operator()(ZSTD_CDict* d) const { ZSTD_freeCDict(d); }
};
struct TDCtxFree {
  void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
};
struct TDDictFree {
  void operator()(ZSTD_DDict* d) const { ZSTD_freeDDict(d); }
};

// One decoding context a thread, made at its first packed article.
ZSTD_DCtx* ThreadDCtx() {
  // Made once and then reused by every unpacker on this thread. The magicless format is set here
  // only, because later resets clear the session and keep the parameters. When setting it fails
  // the context is dropped, and the next call tries again.
  thread_local std::unique_ptr<ZSTD_DCtx, TDCtxFree> dctx;
  if (!dctx) {
    dctx.reset(ZSTD_createDCtx());
    if (dctx &&
        ZSTD_isError(ZSTD_DCtx_setParameter(dctx.get(), ZSTD_d_format, ZSTD_f_zstd1_magicless)))
      dctx.reset();
  }
  return dctx.get();
}

// Built byte by byte, so the result does not depend on the machine's byte order: 01 02 00 00 gives
// 513.
uint32_t ReadLE32(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
  return v;
}

void AppendLE32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

bool IsPackedArticle(std::string_view stored) {
  return !stored.empty() && static_cast<uint8_t>(stored[0]) == kPackedMark;
}

// ---- Packing ----------------------------------------------------------------

struct TArticlePacker::TZstd {
  std::unique_ptr<ZSTD_CCtx, TCCtxFree> Alone;       // without a dictionary
  std::unique_ptr<ZSTD_CCtx, TCCtxFree> Dictionary;  // with the trained one, when kept
  std::unique_ptr<ZSTD_CDict, TCDictFree> CDict;
};

namespace {

std::unique_ptr<ZSTD_CCtx, TCCtxFree> NewCCtx() {
  std::unique_ptr<ZSTD_CCtx, TCCtxFree> c(ZSTD_createCCtx());
  if (!c) return c;
  ZSTD_CCtx_setParameter(c.get(), ZSTD_c_compressionLevel, kLevel);
  ZSTD_CCtx_setParameter(c.get(), ZSTD_c_format, ZSTD_f_zstd1_magicless);
  // Unpack sizes its output from the frame header and refuses a frame without a content size, so
  // the size has to be written.
  ZSTD_CCtx_setParameter(c.get(), ZSTD_c_contentSizeFlag, 1);
  ZSTD_CCtx_setParameter(c.get(), ZSTD_c_checksumFlag, 1);
  // The frame carries no dictionary id. The second byte of the stored form says whether a
  // dictionary is needed, and the id stands once in the dictionary block.
  ZSTD_CCtx_setParameter(c.get(), ZSTD_c_dictIDFlag, 0);
  return c;
}

// Bytes of frame text packs to with c (0 when it fails); the frame into *out from at on.
size_t Compress(ZSTD_CCtx* c, std::string_view text, std::string* out, size_t at) {
  // Room for the worst case, cut back to the real size below. Bytes before at survive both
  // resizes, which is how Pack keeps its head in front of the frame.
  out->resize(at + ZSTD_compressBound(text.size()));
  const size_t n = ZSTD_compress2(c, out->data() + at, out->size() - at, text.data(), text.size());
  if (ZSTD_isError(n)) return 0;
  out->resize(at + n);
  return n;
}

// Bytes the sample's articles take packed with c.
size_t PackedSize(ZSTD_CCtx* c, std::string_view sample, const std::vector<size_t>& sizes) {
  std::string out;
  size_t total = 0, at = 0;
  for (size_t size : sizes) {
    const std::string_view text = sample.substr(at, size);
    at += size;
    const size_t n = Compress(c, text, &out, 0);
    // Counts an article at its plain size when packing fails or does not shorten it, since Pack
    // stores such an article as it is.
    total += n > 0 ? std::min(n + kPackedHead, text.size()) : text.size();
  }
  return total;
}

}  // namespace

TArticlePacker::TArticlePacker() : zstd_(std::make_unique<TZstd>()) { zstd_->Alone = NewCCtx(); }

TArticlePacker::~TArticlePacker() = default;

void TArticlePacker::Train(std::string_view sample, const std::vector<size_t>& sizes,
                           int64_t records) {
  block_.clear();
  // The context goes before the dictionary because it refers to the CDict without owning it. Every
  // early return below then leaves the packer working without a dictionary and with an empty
  // block_.
  zstd_->Dictionary.reset();
  zstd_->CDict.reset();
  if (sample.size() < kLeastSample || sizes.empty() || !zstd_->Alone) return;
  // A tenth of the sample, up to the cap: 65536 bytes of sample allow 6553 bytes of dictionary,
  // and the cap of 112640 is reached at 1126400 bytes.
  std::string dictionary(std::min(kDictionaryCapacity, sample.size() / kSamplePerDictionaryByte),
                         '\0');
  ZDICT_fastCover_params_t params{};
  params.k = 200;  // segment size
  params.d = 8;    // dmer size
  params.f = 18;   // log2 of the frequency table's size: 1 MB, as good as larger here
  params.accel = 1;
  params.zParams.compressionLevel = kLevel;
  const size_t made =
      ZDICT_trainFromBuffer_fastCover(dictionary.data(), dictionary.size(), sample.data(),
                                      sizes.data(), static_cast<unsigned>(sizes.size()), params);
  if (ZDICT_isError(made)) return;
  dictionary.resize(made);
  std::unique_ptr<ZSTD_CDict, TCDictFree> cdict(
      ZSTD_createCDict(dictionary.data(), dictionary.size(), kLevel));
  std::unique_ptr<ZSTD_CCtx, TCCtxFree> cctx = NewCCtx();
  if (!cdict || !cctx || ZSTD_isError(ZSTD_CCtx_refCDict(cctx.get(), cdict.get()))) return;
  // Kept only when what it saves on the sample, over every record, passes its size.
  const double alone = static_cast<double>(PackedSize(zstd_->Alone.get(), sample, sizes));
  const double with = static_cast<double>(PackedSize(cctx.get(), sample, sizes));
  const double perRecord = (alone - with) / static_cast<double>(sizes.size());
  // For example, 1000 sampled articles that shrink from 500000 to 400000 bytes save 100 bytes a
  // record. With a dictionary of 50000 bytes, 400 records would save only 40000 and it is dropped,
  // while 1000 records would save 100000 and it is kept. A dictionary that makes the sample larger
  // gives a negative saving and is dropped too.
  if (perRecord * static_cast<double>(records) <= static_cast<double>(made + kDictionaryHead))
    return;
  // The block is the magic, the dictionary's id in four little-endian bytes, then the dictionary
  // itself. FromBlock reads the same layout, so the two must change together.
  block_.assign(kDictionaryMagic);
  AppendLE32(&block_, ZDICT_getDictID(dictionary.data(), dictionary.size()));
  block_.append(dictionary);
  // Moving the pointer leaves the CDict at its address, so the reference the context took above
  // still holds.
  zstd_->CDict = std::move(cdict);
  zstd_->Dictionary = std::move(cctx);
}

// The result views either the caller's article or out_, which the next call overwrites, so it must
// be used or copied before then.
std::string_view TArticlePacker::Pack(std::string_view article) {
  const bool marked = IsPackedArticle(article);
  if (article.empty() || article.size() > kMaxUnpackedArticle) return article;
  ZSTD_CCtx* c = zstd_->Dictionary ? zstd_->Dictionary.get() : zstd_->Alone.get();
  if (!c) return article;
  out_.assign(1, static_cast<char>(kPackedMark));
  out_.push_back(static_cast<char>(zstd_->Dictionary ? kPackedWithDictionary : kPackedAlone));
  const size_t n = Compress(c, article, &out_, kPackedHead);
  // A packed form that saves nothing is dropped in favour of the plain text. An article whose own
  // first byte is the mark keeps its packed form even when that is longer, because a reader would
  // take the plain text for a packed one.
  if (n == 0 || (!marked && out_.size() >= article.size())) return article;
  return out_;
}

// The twin has contexts of its own but refers to this packer's CDict. This packer must therefore
// outlive it, and must not be trained again while the twin is in use. The dictionary block is not
// handed over.
std::unique_ptr<TArticlePacker> TArticlePacker::Twin() const {
  auto twin = std::make_unique<TArticlePacker>();
  if (zstd_->Dictionary) {
    twin->zstd_->Dictionary = NewCCtx();
    ZSTD_CCtx* c = twin->zstd_->Dictionary.get();
    if (!c || ZSTD_isError(ZSTD_CCtx_refCDict(c, zstd_->CDict.get()))) {
      // Packing alone would give other bytes than this packer does: it packs nothing,
      // as this packer does without contexts.
      twin->zstd_->Dictionary.reset();
      twin->zstd_->Alone.reset();
    }
  }
  return twin;
}

// ---- Unpacking --------------------------------------------------------------

struct TArticleUnpacker::TDictionary {
  std::unique_ptr<ZSTD_DDict, TDDictFree> DDict;
};

TArticleUnpacker::~TArticleUnpacker() = default;

std::shared_ptr<const TArticleUnpacker> TArticleUnpacker::WithoutDictionary() {
  return std::shared_ptr<const TArticleUnpacker>(new TArticleUnpacker());
}

std::shared_ptr<const TArticleUnpacker> TArticleUnpacker::FromBlock(std::string_view block,
                                                                    std::string* why) {
  std::shared_ptr<TArticleUnpacker> u(new TArticleUnpacker());
  // A block of just the head is refused as well, since it holds no dictionary. The length test
  // also guarantees the four id bytes read below.
  if (block.size() <= kDictionaryHead ||
      block.substr(0, kDictionaryMagic.size()) != kDictionaryMagic) {
    *why = "the dictionary block at byte " + std::to_string(kDictionaryBlockAt) + " is damaged";
    return nullptr;
  }
  const std::string_view dictionary = block.substr(kDictionaryHead);
  const uint32_t id = ReadLE32(block.data() + kDictionaryMagic.size());
  if (ZDICT_getDictID(dictionary.data(), dictionary.size()) != id) {
    *why = "the dictionary block's id does not match its dictionary";
    return nullptr;
  }
  u->dictionary_ = std::make_unique<TDictionary>();
  // zstd copies the dictionary into the DDict, so the caller's block may be released afterwards.
  u->dictionary_->DDict.reset(ZSTD_createDDict(dictionary.data(), dictionary.size()));
  if (!u->dictionary_->DDict) {
    *why = "the dictionary block holds no usable dictionary";
    return nullptr;
  }
  return u;
}

// The dictionary is only read and the decoding context belongs to the calling thread, so one
// unpacker can serve several threads. On failure text is left empty and why holds the reason.
bool TArticleUnpacker::Unpack(std::string_view stored, std::string* text, std::string* why) const {
  text->clear();
  auto damaged = [why](const std::string& detail) {
    *why = "damaged article: " + detail;
    return false;
  };
  if (stored.size() <= kPackedHead || !IsPackedArticle(stored))
    return damaged("too short for its packed form");
  const uint8_t form = static_cast<uint8_t>(stored[1]);
  if (form != kPackedAlone && form != kPackedWithDictionary)
    return damaged("packed in form " + std::to_string(form) + ", which this version cannot read");
  if (form == kPackedWithDictionary && !dictionary_)
    return damaged("it needs the memo file's dictionary, which is missing");
  const std::string_view frame = stored.substr(kPackedHead);
  ZSTD_frameHeader header{};
  const size_t got =
      ZSTD_getFrameHeader_advanced(&header, frame.data(), frame.size(), ZSTD_f_zstd1_magicless);
  // Besides 0 the call returns an error code or the number of bytes a complete header would need,
  // so a cut-off header is refused here too.
  if (got != 0 || header.frameType != ZSTD_frame) return damaged("its frame header cannot be read");
  // Checked before the output is allocated, so a damaged header cannot ask for an enormous buffer.
  if (header.frameContentSize == ZSTD_CONTENTSIZE_UNKNOWN ||
      header.frameContentSize > kMaxUnpackedArticle)
    return damaged("its frame claims " +
                   (header.frameContentSize == ZSTD_CONTENTSIZE_UNKNOWN
                        ? std::string("no size")
                        : std::to_string(header.frameContentSize) + " bytes") +
                   ", more than an article may hold");
  ZSTD_DCtx* d = ThreadDCtx();
  if (!d) return damaged("no room to unpack it");
  // Clears what a failed article may have left half done, and a dictionary can be set only between
  // sessions.
  ZSTD_DCtx_reset(d, ZSTD_reset_session_only);
  // The null matters: the thread's context still refers to the dictionary of the last article it
  // unpacked, perhaps from another memo file, and an article packed alone must not be decoded with
  // it.
  if (ZSTD_isError(ZSTD_DCtx_refDDict(
          d, form == kPackedWithDictionary ? dictionary_->DDict.get() : nullptr)))
    return damaged("its dictionary cannot be used");
  text->resize(static_cast<size_t>(header.frameContentSize));
  const size_t n = ZSTD_decompressDCtx(d, text->data(), text->size(), frame.data(), frame.size());
  // A frame that decodes cleanly to fewer bytes than its header promised counts as damaged too.
  if (ZSTD_isError(n) || n != text->size()) {
    const std::string reason = ZSTD_isError(n) ? ZSTD_getErrorName(n) : "its size is wrong";
    text->clear();
    return damaged(reason);
  }
  return true;
}

// ---- Reading through a table's memo file ------------------------------------

namespace {

// The unpacker of h's memo file: kept with its window, read at the first packed article.
std::shared_ptr<const TArticleUnpacker> UnpackerOf(TTableHandle* h, std::string* why) {
  TMemoWindow& window = h->Memo.Window;
  // Comes before Kept, so that the window is matched to the data blocks' current generation before
  // its unpacker is reused.
  window.Follow(h->DataBlocks.Generation());
  if (window.Kept()) return std::static_pointer_cast<const TArticleUnpacker>(window.Kept());
  std::vector<uint8_t> block;
  std::string detail;
  std::shared_ptr<const TArticleUnpacker> u;
  if (TblGetMemoBlock(h, kDictionaryBlockAt, kMaxDictionaryBlock, &block, &detail) == tblOk &&
      std::string_view(reinterpret_cast<const char*>(block.data()), block.size())
              .substr(0, kDictionaryMagic.size()) == kDictionaryMagic) {
    u = TArticleUnpacker::FromBlock(
        std::string_view(reinterpret_cast<const char*>(block.data()), block.size()), why);
    if (!u) return nullptr;  // damaged: asked again at the next article
  } else {
    u = TArticleUnpacker::WithoutDictionary();  // no dictionary: frames that need one are damaged
  }
  window.Keep(u);
  return u;
}

}  // namespace

// Works in place: a plain article returns at once without touching the memo file, a packed one is
// replaced by its text, and one that cannot be unpacked is emptied. Callers can pass whatever was
// stored.
bool UnpackStoredArticle(TTableHandle* h, std::string* article, std::string* detail) {
  if (!IsPackedArticle(*article)) return true;
  std::string why;
  std::shared_ptr<const TArticleUnpacker> u = UnpackerOf(h, &why);
  std::string text;
  if (!u || !u->Unpack(*article, &text, &why)) {
    article->clear();
    // Reasons from Unpack already begin with "damaged article", while those from a bad dictionary
    // block do not, so the words are added only when there is no unpacker.
    if (detail)
      *detail = "memo file " + std::filesystem::path(h->Memo.Path).filename().string() + ": " +
                (u ? why : "damaged article: " + why);
    return false;
  }
  article->swap(text);
  return true;
}
