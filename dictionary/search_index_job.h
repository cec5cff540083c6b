// A search index (search_index.h) written on threads of its own while a table is
// written: the records are handed over in batches of copied text; a few threads turn
// each article into the tokens the index keeps (IndexedTokens), each batch on one of
// them, and hand each record's headword and tokens, in the order given, to the writers
// of their tables; each table is written into a private file of its own on a thread of
// its own, and at the end copied into the index. At most a few batches wait at each
// step (the one handing over waits for room), so the memory taken stays small whatever
// the table's size.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/codepage/codepage.h"
#include "dictionary/search_index.h"

// Readies SQLite for the many threads of the jobs: turns off its memory statistics,
// whose one lock every thread of every job would otherwise take at each allocation.
// Called once by a program that runs jobs, before it uses SQLite anywhere (later it
// changes nothing).
void PrepareSearchIndexJobs();

class TSearchIndexJob {
 public:
  TSearchIndexJob() = default;
  // Stops the threads; an index not finished is removed, and so are the tables' files.
  ~TSearchIndexJob();
  TSearchIndexJob(const TSearchIndexJob&) = delete;
  TSearchIndexJob& operator=(const TSearchIndexJob&) = delete;

  // Creates the index at path (which must not exist yet), and each table's file beside
  // it (path and "-" and the table's number), and starts the threads. Headwords are
  // given in headwordCodePage (a single-byte code page) and indexed as UTF-8.
  bool Start(const std::string& path, const std::string& headwordCodePage, std::string* error);
  // Hands over a record: its headword (in the code page given to Start) and the text
  // indexed of its article (UTF-8, search_index.h's SearchTextOf, made by the caller on
  // the threads that make the records). Both are copied.
  void Add(int32_t recNo, std::string_view headword, std::string_view text);
  // Waits for every record to be written, merges each table into its final form and
  // copies the tables into the index. False with *error when any step failed.
  bool Finish(std::string* error);

 private:
  struct TItem {
    int32_t RecNo;
    uint32_t HeadwordSize;
    uint32_t TextSize;
  };
  // Records handed over: each item's headword then text, one after the other.
  struct TBatch {
    std::string Bytes;
    std::vector<TItem> Items;
    uint64_t Number = 0;  // the batches' order
  };
  // What one table gets of a batch: each record's number and text, one after the other.
  struct TTableBatch {
    std::string Bytes;
    std::vector<std::pair<int32_t, uint32_t>> Items;  // record number, size of its text
  };
  // Threads that tokenize: enough to keep up with the records of a table being written.
  static constexpr size_t kTokenizers = 3;

  // Waits for room in the queue of batches handed over and puts batch there; false when
  // the job failed.
  bool Put(TBatch batch);
  // Numbers the batch being filled and puts it in the queue (Put).
  void HandOverFilling();
  // Hands the tables' parts of batch number to their writers, after those of every
  // batch before it; false when the job failed.
  bool Deliver(uint64_t number, std::array<TTableBatch, kSearchIndexTables>& parts);
  void Tokenize();
  void Write(size_t table);
  // Stops the job: no thread waits any more, nothing more is written.
  void SetFailed(const std::string& error);
  void Join();
  void RemoveTableFiles();

  TSearchIndexWriter FWriter;
  std::array<TSearchIndexWriter, kSearchIndexTables> FTables;
  std::vector<std::string> FTablePaths;
  TCodePageTable FHeadwordCode;
  std::vector<std::thread> FTokenThreads, FWriteThreads;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TBatch> FQueue;  // under FLock: batches handed over
  std::array<std::deque<TTableBatch>, kSearchIndexTables> FReady;  // under FLock: per table
  uint64_t FDelivered = 0;    // under FLock: batches handed to the tables' writers
  size_t FTokenizing = 0;     // under FLock: tokenizing threads not yet done
  bool FNoMore = false;       // under FLock: every batch handed over
  bool FFailed = false;       // under FLock
  std::string FError;         // under FLock
  TBatch FFilling;            // the batch being filled by Add
  uint64_t FBatches = 0;      // batches handed over by Add
};
