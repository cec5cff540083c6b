#include "dictionary/search_index_job.h"

#include <utility>

namespace {

constexpr size_t kBatchBytes = 128 << 10;  // text copied before a batch is handed over
constexpr size_t kWaitingBatches = 2;      // batches waiting at each stage, at most

}  // namespace

TSearchIndexJob::~TSearchIndexJob() { Stop(); }

void TSearchIndexJob::Stop() {
  {
    std::lock_guard<std::mutex> hold(FLock);
    FNoMore = true;
    FFailed = true;  // a batch still to be handed over is not waited for
    FQueue.clear();
    FReady.clear();
  }
  FChanged.notify_all();
  if (FTokenThread.joinable()) FTokenThread.join();
  if (FThread.joinable()) FThread.join();
}

bool TSearchIndexJob::Start(const std::string& path, const std::string& headwordCodePage,
                            std::string* error) {
  if (!FHeadwordCode.Load(headwordCodePage)) {
    if (error) *error = "search index: no single-byte code page " + headwordCodePage;
    return false;
  }
  if (!FWriter.Create(path, error)) return false;
  FTokenThread = std::thread(&TSearchIndexJob::Tokenize, this);
  FThread = std::thread(&TSearchIndexJob::Run, this);
  return true;
}

void TSearchIndexJob::Add(int32_t recNo, std::string_view headword, std::string_view text) {
  FFilling.Bytes.append(headword).append(text);
  FFilling.Items.push_back({recNo, uint32_t(headword.size()), uint32_t(text.size()), 0, 0});
  if (FFilling.Bytes.size() >= kBatchBytes) Put(FQueue, std::exchange(FFilling, TBatch{}));
}

bool TSearchIndexJob::Put(std::deque<TBatch>& to, TBatch batch) {
  std::unique_lock<std::mutex> hold(FLock);
  FChanged.wait(hold, [&] { return to.size() < kWaitingBatches || FFailed; });
  if (FFailed) return false;  // nothing more is written; Finish says why
  to.push_back(std::move(batch));
  FChanged.notify_all();
  return true;
}

bool TSearchIndexJob::Take(std::deque<TBatch>& from, const bool& done, TBatch* batch) {
  std::unique_lock<std::mutex> hold(FLock);
  FChanged.wait(hold, [&] { return !from.empty() || done || FFailed; });
  if (from.empty() || FFailed) return false;
  *batch = std::move(from.front());
  from.pop_front();
  FChanged.notify_all();
  return true;
}

void TSearchIndexJob::Tokenize() {
  std::string headword;
  TBatch batch;
  while (Take(FQueue, FNoMore, &batch)) {
    TBatch ready;
    std::string_view rest = batch.Bytes;
    for (const TItem& item : batch.Items) {
      headword.clear();
      FHeadwordCode.AppendUtf8(rest.substr(0, item.HeadwordSize), headword);
      rest.remove_prefix(item.HeadwordSize);
      const std::string_view text = rest.substr(0, item.TextSize);
      rest.remove_prefix(item.TextSize);
      const std::string tokens = IndexedTokens(headword, text);
      ready.Bytes.append(headword).append(tokens);
      ready.Items.push_back({item.RecNo, uint32_t(headword.size()), uint32_t(tokens.size()),
                             headword.size() + 1 + text.size(), SearchHeadClass(headword)});
    }
    if (!Put(FReady, std::move(ready))) return;
  }
  std::lock_guard<std::mutex> hold(FLock);
  FTokenized = true;
  FChanged.notify_all();
}

void TSearchIndexJob::Run() {
  std::string error;
  TBatch batch;
  while (Take(FReady, FTokenized, &batch)) {
    std::string_view rest = batch.Bytes;
    for (const TItem& item : batch.Items) {
      const std::string_view headword = rest.substr(0, item.HeadwordSize);
      rest.remove_prefix(item.HeadwordSize);
      if (!FWriter.AddIndexed(item.RecNo, headword, rest.substr(0, item.TextSize),
                              item.RankSize, item.HeadClass, &error)) {
        std::lock_guard<std::mutex> hold(FLock);
        FFailed = true;
        FError = error;
        FQueue.clear();
        FReady.clear();
        FChanged.notify_all();
        return;
      }
      rest.remove_prefix(item.TextSize);
    }
  }
}

bool TSearchIndexJob::Finish(std::string* error) {
  if (!FThread.joinable()) {
    if (error) *error = "search index: not started";
    return false;
  }
  if (!FFilling.Items.empty()) Put(FQueue, std::exchange(FFilling, TBatch{}));
  {
    std::lock_guard<std::mutex> hold(FLock);
    FNoMore = true;
  }
  FChanged.notify_all();
  FTokenThread.join();
  FThread.join();
  if (FFailed) {
    if (error) *error = FError.empty() ? "search index: not written" : FError;
    return false;
  }
  return FWriter.Finish(error);
}
