// Work cut into parts that are made on several threads at once and used one
// after the other in their order, as a table's records are written.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <utility>

// Parts made on threads of their own, handed to use in the order they were
// begun, on the thread that begins them. At most threads parts are made and
// not yet used at once, so the memory they hold stays bounded. An exception
// thrown while a part is made reaches the caller when the part's turn comes.
template <typename TPart>
class TOrderedParts {
 public:
  using TUse = std::function<bool(TPart&)>;
  TOrderedParts(size_t threads, TUse use)
      : threads_(threads > 0 ? threads : 1), use_(std::move(use)) {}
  // Waits for the parts still being made (they are not used).
  ~TOrderedParts() {
    for (std::future<TPart>& f : made_) f.wait();
  }
  TOrderedParts(const TOrderedParts&) = delete;
  TOrderedParts& operator=(const TOrderedParts&) = delete;

  // Begins making a part with make() on a thread of its own; when threads parts
  // are begun and not used, first hands the oldest to use. Returns false (and
  // makes nothing) once use has returned false.
  template <typename TMake>
  bool Begin(TMake make) {
    if (stopped_) return false;
    made_.push_back(std::async(std::launch::async, std::move(make)));
    return made_.size() < threads_ || UseOldest();
  }
  // Hands every part begun to use, in order; false when use returned false.
  bool Finish() {
    while (!stopped_ && !made_.empty()) UseOldest();
    return !stopped_;
  }

 private:
  bool UseOldest() {
    std::future<TPart> oldest = std::move(made_.front());
    made_.pop_front();
    TPart part = oldest.get();
    stopped_ = !use_(part);
    return !stopped_;
  }
  size_t threads_;
  TUse use_;
  std::deque<std::future<TPart>> made_;
  bool stopped_ = false;
};

// Makes parts 0 .. count - 1 with make(n) on up to threads threads at once and
// calls use(part) for each in order on the calling thread (TOrderedParts).
// Returns false once use returns false.
template <typename TPart, typename TMake, typename TUse>
bool UseOrderedParts(size_t count, size_t threads, TMake make, TUse use) {
  TOrderedParts<TPart> parts(threads, use);
  for (size_t n = 0; n < count; ++n)
    if (!parts.Begin([&make, n] { return make(n); })) return false;
  return parts.Finish();
}
