/*
 * Builds a search index on several threads. Records given to Add are packed into numbered batches;
 * tokenizer threads turn each batch into one part per table, and one writer thread per table adds
 * its parts to a private table file. Finish waits for the threads and has the files copied into
 * the index. FLock guards the queues, counters and flags the threads share, and FChanged signals
 * their changes. Start comes first, then Add for the records, then Finish.
 */
#include "dictionary/search_index_job.h"

#include <sqlite3.h>

#include <cstdio>
#include <utility>

namespace {

constexpr size_t kBatchBytes = 256 << 10;  // text copied before a batch is handed over
constexpr size_t kWaitingBatches = 8;      // batches waiting at each stage, at most

}  // namespace

// Must run before SQLite is first used in the process, as sqlite3_config is refused once the
// library is initialized. Without memory statistics, threads don't contend for SQLite's global
// allocation lock.
void PrepareSearchIndexJobs() { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); }

TSearchIndexJob::~TSearchIndexJob() {
  SetFailed("");  // a batch still to be handed over is not waited for
  Join();
  RemoveTableFiles();
}

// Tokenizers go first, since writers end only when no tokenizer is left. The joinable checks let
// the destructor call this again after Finish.
void TSearchIndexJob::Join() {
  for (std::thread& t : FTokenThreads)
    if (t.joinable()) t.join();
  for (std::thread& t : FWriteThreads)
    if (t.joinable()) t.join();
}

void TSearchIndexJob::RemoveTableFiles() {
  for (const std::string& path : FTablePaths) std::remove(path.c_str());
  FTablePaths.clear();
}

// The first error is kept. Takes FLock itself, so callers must not hold it.
void TSearchIndexJob::SetFailed(const std::string& error) {
  {
    std::lock_guard<std::mutex> hold(FLock);
    if (!FFailed) FError = error;
    FFailed = true;
    FNoMore = true;
    FQueue.clear();
    for (std::deque<TTableBatch>& ready : FReady) ready.clear();
  }
  FChanged.notify_all();
}

bool TSearchIndexJob::Start(const std::string& path, const std::string& headwordCodePage,
                            std::string* error) {
  if (!FHeadwordCode.Load(headwordCodePage)) {
    if (error) *error = "search index: no single-byte code page " + headwordCodePage;
    return false;
  }
  if (!FWriter.CreateForTables(path, error)) return false;
  for (size_t t = 0; t < FTables.size(); ++t) {
    FTablePaths.push_back(path + "-" + std::to_string(t));
    if (!FTables[t].CreateTable(FTablePaths.back(), int(t), error)) {
      FTablePaths.pop_back();  // not made: someone else's file, if any
      return false;
    }
  }
  // Set before any thread runs: a writer seeing 0 and an empty queue would finish its table at
  // once.
  FTokenizing = kTokenizers;
  for (size_t n = 0; n < kTokenizers; ++n) FTokenThreads.emplace_back(&TSearchIndexJob::Tokenize, this);
  for (size_t t = 0; t < FTables.size(); ++t) FWriteThreads.emplace_back(&TSearchIndexJob::Write, this, t);
  return true;
}

// FFilling is used without the lock, so Add and Finish must not run at the same time.
void TSearchIndexJob::Add(int32_t recNo, std::string_view headword, std::string_view text) {
  FFilling.Bytes.append(headword).append(text);
  FFilling.Items.push_back({recNo, uint32_t(headword.size()), uint32_t(text.size())});
  if (FFilling.Bytes.size() >= kBatchBytes) HandOverFilling();
}

void TSearchIndexJob::HandOverFilling() {
  FFilling.Number = FBatches++;
  Put(std::exchange(FFilling, TBatch{}));
}

// Blocks the caller while the queue is full, which bounds the memory held.
bool TSearchIndexJob::Put(TBatch batch) {
  std::unique_lock<std::mutex> hold(FLock);
  FChanged.wait(hold, [&] { return FQueue.size() < kWaitingBatches || FFailed; });
  if (FFailed) return false;  // nothing more is written; Finish says why
  FQueue.push_back(std::move(batch));
  FChanged.notify_all();
  return true;
}

// Hands over batches in number order, so each table gets its records in the order of Add. If batch
// 5 is ready before batch 4, it waits until FDelivered is 5. FDelivered grows only after the last
// part, so no later batch overtakes during a wait for room.
bool TSearchIndexJob::Deliver(uint64_t number,
                              std::array<TTableBatch, kSearchIndexTables>& parts) {
  std::unique_lock<std::mutex> hold(FLock);
  FChanged.wait(hold, [&] { return FDelivered == number || FFailed; });
  for (size_t t = 0; t < parts.size() && !FFailed; ++t) {
    if (parts[t].Items.empty()) continue;
    std::deque<TTableBatch>& ready = FReady[t];
    FChanged.wait(hold, [&] { return ready.size() < kWaitingBatches || FFailed; });
    if (!FFailed) ready.push_back(std::move(parts[t]));
    FChanged.notify_all();
  }
  ++FDelivered;
  FChanged.notify_all();
  return !FFailed;
}

void TSearchIndexJob::Tokenize() {
  std::string headword;
  for (;;) {
    TBatch batch;
    {
      std::unique_lock<std::mutex> hold(FLock);
      FChanged.wait(hold, [&] { return !FQueue.empty() || FNoMore || FFailed; });
      // FNoMore alone doesn't end the loop: batches still queued are taken first.
      if (FQueue.empty() || FFailed) break;
      batch = std::move(FQueue.front());
      FQueue.pop_front();
    }
    FChanged.notify_all();
    std::array<TTableBatch, kSearchIndexTables> parts;
    auto add = [&parts](int table, int32_t recNo, std::string_view text) {
      TTableBatch& part = parts[size_t(table)];
      part.Bytes.append(text);
      part.Items.emplace_back(recNo, uint32_t(text.size()));
    };
    std::string_view rest = batch.Bytes;
    for (const TItem& item : batch.Items) {
      headword.clear();
      FHeadwordCode.AppendUtf8(rest.substr(0, item.HeadwordSize), headword);
      rest.remove_prefix(item.HeadwordSize);
      const std::string_view text = rest.substr(0, item.TextSize);
      rest.remove_prefix(item.TextSize);
      // The size counts the headword as UTF-8, not in its code page: 5 bytes, the break and 122
      // bytes of text make 128, past the first words table.
      add(SearchWordsTable(headword.size() + 1 + text.size()), item.RecNo,
          IndexedTokens(headword, text));
      add(SearchHeadTable(SearchHeadClass(headword)), item.RecNo, headword);
    }
    if (!Deliver(batch.Number, parts)) break;
  }
  // Counted down only after this thread's last Deliver, so writers can't stop while parts may
  // still come.
  std::lock_guard<std::mutex> hold(FLock);
  --FTokenizing;
  FChanged.notify_all();
}

void TSearchIndexJob::Write(size_t table) {
  std::string error;
  std::deque<TTableBatch>& ready = FReady[table];
  for (;;) {
    TTableBatch batch;
    {
      std::unique_lock<std::mutex> hold(FLock);
      FChanged.wait(hold, [&] { return !ready.empty() || FTokenizing == 0 || FFailed; });
      if (FFailed) return;
      // Empty here means every tokenizer has ended, so the table is complete.
      if (ready.empty()) break;
      batch = std::move(ready.front());
      ready.pop_front();
    }
    FChanged.notify_all();
    std::string_view rest = batch.Bytes;
    for (const auto& [recNo, size] : batch.Items) {
      // SQLite works outside the lock; each writer touches only its own table.
      if (!FTables[table].AddToTable(recNo, rest.substr(0, size), &error))
        return SetFailed(error);
      rest.remove_prefix(size);
    }
  }
  if (!FTables[table].Finish(&error)) SetFailed(error);
}

bool TSearchIndexJob::Finish(std::string* error) {
  // A Start that failed left fewer paths than tables; a second Finish after a successful one finds
  // none.
  if (FTablePaths.size() != FTables.size()) {
    if (error) *error = "search index: not started";
    return false;
  }
  if (!FFilling.Items.empty()) HandOverFilling();
  {
    std::lock_guard<std::mutex> hold(FLock);
    FNoMore = true;
  }
  FChanged.notify_all();
  Join();
  // Read without the lock, as all threads have been joined.
  if (FFailed) {
    if (error) *error = FError.empty() ? "search index: not written" : FError;
    return false;
  }
  const bool done = FWriter.FinishFrom(FTablePaths, error);
  RemoveTableFiles();
  return done;
}
