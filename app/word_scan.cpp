#include "app/word_scan.h"

#include <QGuiApplication>
#include <chrono>

#include "app/popup_lookup.h"

namespace {

int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TWordScan::TWordScan(QObject* parent) : QObject(parent), FClock(SteadyMs) {
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    connect(clipboard, &QClipboard::changed, this, &TWordScan::ClipboardChanged);
}

bool TWordScan::SelectionAvailable() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard && clipboard->supportsSelection();
}

void TWordScan::SetScanCopy(bool on) {
  FScanCopy = on;
  FHaveCopy = false;  // a copy made while off never counts as the first of two
}

void TWordScan::ClipboardChanged(QClipboard::Mode mode) {
  if (mode == QClipboard::Selection ? !FScanSelection
                                    : (mode != QClipboard::Clipboard || !FScanCopy))
    return;  // the text is not even read while its trigger is off
  TextArrived(mode, QGuiApplication::clipboard()->text(mode));
}

void TWordScan::TextArrived(QClipboard::Mode mode, const QString& text) {
  bool fires = false;
  if (mode == QClipboard::Selection) fires = FScanSelection;
  else if (mode == QClipboard::Clipboard) fires = FScanCopy && CopiedTwice(text);
  if (!fires) return;
  const QString word = LookupWordOf(text);
  if (!word.isEmpty()) emit WordFound(word);
}

// The second of two equal copies within the time fires, and starts the count afresh: a
// third copy is the first of a new pair.
bool TWordScan::CopiedTwice(const QString& text) {
  const int64_t now = FClock();
  if (FHaveCopy && text == FLastCopy && now - FLastCopyAt >= 0 &&
      now - FLastCopyAt <= kCopyTwiceWithinMs) {
    FHaveCopy = false;
    return true;
  }
  FHaveCopy = true;
  FLastCopy = text;
  FLastCopyAt = now;
  return false;
}
