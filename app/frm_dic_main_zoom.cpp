// Zoom of the article pane and the list: Ctrl+Plus, Ctrl+Minus, Ctrl+0 (items of the
// window's menu) and Ctrl+wheel over either; the steps are kept with the other settings.
#include <QAction>
#include <QMenu>
#include <QScrollBar>

#include "app/article_view.h"
#include "app/frm_dic_main.h"
#include "app/text_zoom.h"
#include "platform/ui/db_grid.h"

namespace {

// The designed pixel sizes of the pane's and the list's text.
constexpr int kPanePixels = 13, kGridPixels = 11, kGridTitlePixels = 13;

QAction* AddZoomItem(QMenu& menu, const char* name, const QString& text,
                     const QList<QKeySequence>& keys) {
  QAction* item = menu.addAction(text);
  item->setObjectName(QLatin1String(name));
  item->setShortcuts(keys);
  item->setShortcutContext(Qt::WindowShortcut);
  return item;
}

}  // namespace

void TfrmDicMain::AddZoomItems(QMenu& menu) {
  QMenu* zoom = menu.addMenu(tr("&Zoom"));
  zoom->setObjectName(QStringLiteral("mnuZoom"));
  zoom->menuAction()->setObjectName(QStringLiteral("miZoom"));
  QAction* in = AddZoomItem(*zoom, "miZoomIn", tr("Zoom &In"),
                            {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  QAction* out = AddZoomItem(*zoom, "miZoomOut", tr("Zoom &Out"), {QKeySequence::ZoomOut});
  QAction* normal =
      AddZoomItem(*zoom, "miZoomNormal", tr("&Normal Size"), {QKeySequence(Qt::CTRL | Qt::Key_0)});
  addActions({in, out, normal});  // the keys work while the menu is closed
  connect(in, &QAction::triggered, this, [this] { SetZoom(FZoom + 1); });
  connect(out, &QAction::triggered, this, [this] { SetZoom(FZoom - 1); });
  connect(normal, &QAction::triggered, this, [this] { SetZoom(0); });
  auto* wheel = new TCtrlWheelZoom(this, [this](int steps) { SetZoom(FZoom + steps); });
  memArticol->viewport()->installEventFilter(wheel);
  grdDictionar->viewport()->installEventFilter(wheel);
  ApplyZoom();
}

void TfrmDicMain::SetZoom(int steps) {
  if (ClampedZoom(steps) == FZoom) return;
  FZoom = ClampedZoom(steps);
  ApplyZoom();
}

void TfrmDicMain::ApplyZoom() {
  memArticol->setFont(ZoomedFont(memArticol->font(), kPanePixels, FZoom));
  grdDictionar->setFont(ZoomedFont(grdDictionar->font(), kGridPixels, FZoom));
  grdDictionar->SetTitleFont(ZoomedFont(grdDictionar->TitleFont(), kGridTitlePixels, FZoom));
}
