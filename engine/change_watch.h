// Whether the files a table is read from have changed, asked in one system
// call: an inotify watch on the table file, on its side index file and on the
// side index's folder (where a rebuilt index is renamed into place). Every
// poll that meets an event, a lost event, or no watch at all moves the epoch
// on; what was checked against the files' stamps at one epoch may be served
// without asking the system again while the epoch stays. Nothing is watched
// on file systems whose changes by other machines the system does not report
// (network and user-space file systems): there every poll moves the epoch on.
// Nothing is watched, and no watch descriptor is made, until Allow is called:
// a handle that searches once never pays for setting a watch up.
#pragma once

#include <cstdint>
#include <string>

class TChangeWatch {
 public:
  TChangeWatch() = default;
  ~TChangeWatch();
  TChangeWatch(TChangeWatch&& other) noexcept;
  TChangeWatch& operator=(TChangeWatch&& other) noexcept;
  TChangeWatch(const TChangeWatch&) = delete;
  TChangeWatch& operator=(const TChangeWatch&) = delete;

  // Lets WatchTable and WatchIndex set the watch up from now on; before, they do nothing.
  void Allow() { allowed_ = true; }
  bool Allowed() const { return allowed_; }
  // Watches the file open as descriptor (the table); once per watch.
  void WatchTable(int descriptor);
  // Watches the file open as descriptor, named path (the side index), and its
  // folder, in place of the index watched before.
  void WatchIndex(int descriptor, const std::string& path);

  // Reads what the watch has seen since the last poll.
  void Poll();
  uint64_t Epoch() const { return epoch_; }
  // Whether the table file (and the side index, when one was given) is watched.
  bool WatchesTable() const { return !failed_ && table_ >= 0; }
  bool WatchesIndex() const { return !failed_ && index_ >= 0 && folder_ >= 0; }

 private:
  bool Start();
  int Add(const std::string& path, uint32_t events);
  void Remove(int& watch);

  int fd_ = -1;
  bool allowed_ = false;
  bool failed_ = false;  // the system refused a watch: none is relied on from now on
  int table_ = -1, index_ = -1, folder_ = -1;
  uint64_t epoch_ = 1;
};
