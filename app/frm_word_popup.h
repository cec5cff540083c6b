// TfrmWordPopup: the small frameless window that shows a word's entry near the mouse
// pointer while the user reads in another program: the headword, its short translation,
// the whole article where the table has one, and a button that opens the dictionary
// window on the entry. It never takes the keyboard focus from the other program. It
// closes on Escape, on a click elsewhere in this program, when the pointer leaves it
// after having entered it, and when the pointer goes well away from it without entering
// (a click in another program cannot be seen without grabbing the pointer, and going to
// click elsewhere takes the pointer away). Its window title is "<headword> — Vexa Dictionary".
#pragma once

#include <QFrame>
#include <QPoint>
#include <QTimer>

#include "app/popup_lookup.h"

class QLabel;
class TArticleView;
class QToolButton;

class TfrmWordPopup : public QFrame {
  Q_OBJECT

 public:
  // A top-level window of its own (no parent): it shows while the dictionary window is
  // hidden in the notification area.
  TfrmWordPopup();
  ~TfrmWordPopup() override;

  // Fills the popup with entry; the article box shows only when there is an article.
  void SetEntry(const TPopupEntry& entry);
  const TPopupEntry& Entry() const { return FEntry; }
  // Shows the popup (filled) beside pointer, kept within that screen's free area.
  void ShowNear(const QPoint& pointer);

 signals:
  // The button: open the dictionary window on this entry.
  void OpenEntry(const TPopupEntry& entry);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void CreateControls();
  void btnOpenEntryClick();
  void CheckPointerAway();

  QLabel* lblHeadword = nullptr;
  QLabel* lblTranslation = nullptr;
  TArticleView* txtArticle = nullptr;
  QToolButton* btnOpenEntry = nullptr;
  QToolButton* btnSpeak = nullptr;  // shown where speech can be heard
  TPopupEntry FEntry;
  bool FEntered = false;  // the pointer has been over the popup since it was shown
  QTimer FAwayTimer;      // watches the pointer while the popup shows
};
