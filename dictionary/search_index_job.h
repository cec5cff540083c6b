// A search index (search_index.h) written on threads of its own while a table is
// written: the records are handed over in batches of copied text; one thread turns
// each article into its plain text and that into the tokens the index keeps
// (IndexedTokens), another adds them to the index. At most a few batches wait at each
// step (the one handing over waits for room), so the memory taken stays small whatever
// the table's size.
#pragma once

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

class TSearchIndexJob {
 public:
  TSearchIndexJob() = default;
  // Stops the thread; an index not finished is removed.
  ~TSearchIndexJob();
  TSearchIndexJob(const TSearchIndexJob&) = delete;
  TSearchIndexJob& operator=(const TSearchIndexJob&) = delete;

  // Creates the index at path (which must not exist yet) and starts the thread.
  // Headwords are given in headwordCodePage (a single-byte code page) and indexed as UTF-8.
  bool Start(const std::string& path, const std::string& headwordCodePage, std::string* error);
  // Hands over a record: its headword (in the code page given to Start) and the text
  // indexed of its article (UTF-8, search_index.h's SearchTextOf, made by the caller on
  // the threads that make the records). Both are copied.
  void Add(int32_t recNo, std::string_view headword, std::string_view text);
  // Waits for every record to be written and merges the index into its final form.
  // False with *error when any step failed.
  bool Finish(std::string* error);

 private:
  struct TItem {
    int32_t RecNo;
    uint32_t HeadwordSize;
    uint32_t TextSize;  // of the article handed over, then of its tokens
    size_t RankSize;    // of the headword, a line break and the plain text
    int HeadClass;      // SearchHeadClass of the headword
  };
  struct TBatch {
    std::string Bytes;  // each item's headword then text, one after the other
    std::vector<TItem> Items;
  };
  // Puts batch at the end of to once it has room; false when the job failed.
  bool Put(std::deque<TBatch>& to, TBatch batch);
  // Takes the first batch of from, waiting for one; false when there is none and done
  // is set, or the job failed.
  bool Take(std::deque<TBatch>& from, const bool& done, TBatch* batch);
  void Tokenize();
  void Run();
  void Stop();

  TSearchIndexWriter FWriter;
  TCodePageTable FHeadwordCode;
  std::thread FTokenThread, FThread;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TBatch> FQueue;  // under FLock: batches handed over
  std::deque<TBatch> FReady;  // under FLock: batches tokenized
  bool FNoMore = false;       // under FLock: every batch handed over
  bool FTokenized = false;    // under FLock: every batch tokenized
  bool FFailed = false;       // under FLock
  std::string FError;         // under FLock
  TBatch FFilling;            // the batch being filled by Add
};
