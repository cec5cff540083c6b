#include "dictionary/search_index_job.h"

#include <utility>

namespace {

constexpr size_t kBatchBytes = 1 << 20;  // text copied before a batch is handed over
constexpr size_t kWaitingBatches = 4;    // batches handed over and not yet written, at most

}  // namespace

TSearchIndexJob::~TSearchIndexJob() { Stop(); }

void TSearchIndexJob::Stop() {
  {
    std::lock_guard<std::mutex> hold(FLock);
    FNoMore = true;
    FFailed = true;  // a batch still to be handed over is not waited for
    FQueue.clear();
  }
  FChanged.notify_all();
  if (FThread.joinable()) FThread.join();
}

bool TSearchIndexJob::Start(const std::string& path, const std::string& headwordCodePage,
                            std::string* error) {
  if (!FHeadwordCode.Load(headwordCodePage)) {
    if (error) *error = "search index: no single-byte code page " + headwordCodePage;
    return false;
  }
  if (!FWriter.Create(path, error)) return false;
  FThread = std::thread(&TSearchIndexJob::Run, this);
  return true;
}

void TSearchIndexJob::Add(int32_t recNo, std::string_view headword, std::string_view article) {
  FFilling.Bytes.append(headword).append(article);
  FFilling.Items.push_back({recNo, uint32_t(headword.size()), uint32_t(article.size())});
  if (FFilling.Bytes.size() >= kBatchBytes) Hand(std::exchange(FFilling, TBatch{}));
}

void TSearchIndexJob::Hand(TBatch batch) {
  std::unique_lock<std::mutex> hold(FLock);
  FChanged.wait(hold, [this] { return FQueue.size() < kWaitingBatches || FFailed; });
  if (FFailed) return;  // nothing more is written; Finish says why
  FQueue.push_back(std::move(batch));
  FChanged.notify_all();
}

void TSearchIndexJob::Run() {
  std::string headword, error;
  for (;;) {
    TBatch batch;
    {
      std::unique_lock<std::mutex> hold(FLock);
      FChanged.wait(hold, [this] { return !FQueue.empty() || FNoMore; });
      if (FQueue.empty()) return;
      batch = std::move(FQueue.front());
      FQueue.pop_front();
    }
    FChanged.notify_all();
    std::string_view rest = batch.Bytes;
    for (const TItem& item : batch.Items) {
      headword.clear();
      FHeadwordCode.AppendUtf8(rest.substr(0, item.HeadwordSize), headword);
      rest.remove_prefix(item.HeadwordSize);
      const std::string text = SearchTextOf(rest.substr(0, item.ArticleSize));
      if (!FWriter.Add(item.RecNo, headword, text, &error)) {
        std::lock_guard<std::mutex> hold(FLock);
        FFailed = true;
        FError = error;
        FQueue.clear();
        FChanged.notify_all();
        return;
      }
      rest.remove_prefix(item.ArticleSize);
    }
  }
}

bool TSearchIndexJob::Finish(std::string* error) {
  if (!FThread.joinable()) {
    if (error) *error = "search index: not started";
    return false;
  }
  if (!FFilling.Items.empty()) Hand(std::exchange(FFilling, TBatch{}));
  {
    std::lock_guard<std::mutex> hold(FLock);
    FNoMore = true;
  }
  FChanged.notify_all();
  FThread.join();
  if (FFailed) {
    if (error) *error = FError.empty() ? "search index: not written" : FError;
    return false;
  }
  return FWriter.Finish(error);
}
