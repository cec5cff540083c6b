// The two triggers of the word popup, apart from any widget. Selection: a word selected
// in another program (the primary selection, where the platform has one). Copy twice:
// the clipboard receives the same text twice within half a second (Ctrl+C pressed twice),
// so a single ordinary copy never pops anything. Each trigger is switched on and off on
// its own; both are off until switched on.
#pragma once

#include <QClipboard>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

// The longest time between the two copies of a copy twice, in milliseconds.
inline constexpr int64_t kCopyTwiceWithinMs = 500;

class TWordScan : public QObject {
  Q_OBJECT

 public:
  // Milliseconds on a clock that never goes back.
  using TClock = std::function<int64_t()>;

  // Watches the application's clipboard from now on.
  explicit TWordScan(QObject* parent = nullptr);

  bool ScanSelection() const { return FScanSelection; }
  void SetScanSelection(bool on) { FScanSelection = on; }
  bool ScanCopy() const { return FScanCopy; }
  void SetScanCopy(bool on);
  void SetClock(TClock clock) { FClock = std::move(clock); }

  // Whether the platform has a primary selection to watch.
  static bool SelectionAvailable();

  // One change of the clipboard (QClipboard::Clipboard) or of the primary selection
  // (QClipboard::Selection), which now holds text. Emits WordFound when the trigger of
  // that mode is on, fires, and text is a word (LookupWordOf).
  void TextArrived(QClipboard::Mode mode, const QString& text);

 signals:
  // word: as LookupWordOf gives it.
  void WordFound(const QString& word);

 private:
  void ClipboardChanged(QClipboard::Mode mode);
  bool CopiedTwice(const QString& text);

  TClock FClock;
  bool FScanSelection = false;
  bool FScanCopy = false;
  bool FHaveCopy = false;  // a first copy is waiting for its second
  QString FLastCopy;
  int64_t FLastCopyAt = 0;
};
