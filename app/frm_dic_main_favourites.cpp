// Favourites: Ctrl+D and the star at the top right of the article pane add the shown entry
// to the favourites, or remove it when it is one; kept in $XDG_DATA_HOME/vexa-dictionary/
// favourites.tsv (app/favourites_store.h), in the order added. The star is filled while
// the shown entry is a favourite.
#include <QAction>
#include <QTextEdit>
#include <QToolButton>

#include "app/article_view.h"
#include "app/favourites_store.h"
#include "app/frm_dic_main.h"

namespace {

constexpr int kStarSize = 24;
const QString kStar = QStringLiteral("\u2606");        // ☆
const QString kFilledStar = QStringLiteral("\u2605");  // ★

}  // namespace

void TfrmDicMain::CreateFavourites() {
  FFavourites = std::make_shared<TFavouritesStore>(UserDataFolder() + QStringLiteral("/favourites.tsv"));
  FFavourites->Load();
  btnFavourite = new QToolButton(memArticol);
  btnFavourite->setObjectName(QStringLiteral("btnFavourite"));
  btnFavourite->setAutoRaise(true);
  btnFavourite->setCheckable(true);
  btnFavourite->setFocusPolicy(Qt::NoFocus);
  btnFavourite->setText(kStar);
  btnFavourite->setToolTip(tr("Add to the favourites or remove (Ctrl+D)"));
  btnFavourite->setAccessibleName(tr("Favourite"));
  connect(btnFavourite, &QToolButton::clicked, this, &TfrmDicMain::ToggleFavourite);
  auto* toggle = new QAction(tr("Favourite"), this);
  toggle->setObjectName(QStringLiteral("actFavourite"));
  toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  toggle->setShortcutContext(Qt::WindowShortcut);
  connect(toggle, &QAction::triggered, this, &TfrmDicMain::ToggleFavourite);
  addAction(toggle);
}

void TfrmDicMain::ToggleFavourite() {
  QString direction, headword;
  if (ShownEntry(&direction, &headword)) FFavourites->Toggle(direction, headword);
  ShowFavouriteState();
}

void TfrmDicMain::ShowFavouriteState() {
  if (!btnFavourite) return;
  QString direction, headword;
  const bool shown = ShownEntry(&direction, &headword);
  const bool favourite = shown && FFavourites->Contains(direction, headword);
  btnFavourite->setVisible(shown);
  btnFavourite->setChecked(favourite);
  btnFavourite->setText(favourite ? kFilledStar : kStar);
}

// Left of the speaker button, or in its place while it is hidden.
void TfrmDicMain::PlaceFavouriteButton() {
  if (!btnFavourite) return;
  const QRect speak = btnSpeak->geometry();
  const int right = btnSpeak->isVisible() ? speak.left() - 2 : speak.right();
  btnFavourite->setGeometry(right - kStarSize + 1, speak.top(), kStarSize, kStarSize);
  btnFavourite->raise();
}
