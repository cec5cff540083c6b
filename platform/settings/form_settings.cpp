/*
 * Keeps window placement and named numbers in an INI file through QSettings. Loading, saving,
 * reading and writing go through a short-lived FormKey, which takes the file from the
 * application's display name and the group from the form's class or the caller. Loading turns
 * stored outer-frame numbers into a client size, then passes the wanted rectangle through
 * OnNearestScreen before moving the form. A number that doesn't parse counts as absent, leaving
 * the fallback or the form's present geometry.
 */
#include "platform/settings/form_settings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

namespace {

const QString kRootKey = QStringLiteral("Software\\Zarvo");

QString StoreFile() {
  const QString configHome =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString title = QGuiApplication::applicationDisplayName();
  return title.isEmpty() ? configHome + QStringLiteral("/Zarvo.conf")
                         : configHome + QStringLiteral("/Zarvo/") + title + QStringLiteral(".conf");
}

// The name comes from the meta-object, so a form class without Q_OBJECT reports its base class and
// shares that group.
QString FormGroupName(const QWidget& form) {
  return QString::fromLatin1(form.metaObject()->className()).mid(4);
}

// One opened key: the INI file of the organisation and title, the form's group inside it.
// The key path "Software\Zarvo\<title>\<form>" maps to <XDG config>/Zarvo/<title>.conf,
// group <form>; without a title to <XDG config>/Zarvo.conf.
class FormKey {
 public:
  explicit FormKey(const QWidget& form) : FormKey(FormGroupName(form)) {}
  explicit FormKey(const QString& group) : store_(StoreFile(), QSettings::IniFormat) {
    store_.beginGroup(group);
  }
  ~FormKey() {
    store_.endGroup();
    store_.sync();
  }
  FormKey(const FormKey&) = delete;
  FormKey& operator=(const FormKey&) = delete;

  // Any value directly in the group counts, even a lone boolean, so a loader must still test each
  // number for itself.
  bool Exists() const { return !store_.childKeys().isEmpty(); }
  bool Writable() const { return store_.isWritable(); }

  // A stored value that reads as a 32-bit number; anything else counts as absent.
  std::optional<int32_t> Number(const QString& name) const {
    const QVariant value = store_.value(name);
    if (!value.isValid()) return std::nullopt;
    bool ok = false;
    // Parsed as 64 bits so that the range check can refuse 2147483648 instead of letting it wrap
    // to a negative number.
    const qlonglong n = value.toString().trimmed().toLongLong(&ok);
    if (!ok || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
      return std::nullopt;
    return static_cast<int32_t>(n);
  }
  void SetNumber(const QString& name, int32_t n) {
    if (Writable()) store_.setValue(name, static_cast<int>(n));
  }

 private:
  QSettings store_;
};

}  // namespace

QString FormRegistryKey(const QWidget& form) {
  QString key = kRootKey;
  const QString title = QGuiApplication::applicationDisplayName();
  if (!title.isEmpty()) key += QLatin1Char('\\') + title;
  return key + QLatin1Char('\\') + FormGroupName(form);
}

void LoadFormPlacement(QWidget& form) {
  const FormKey key(form);
  if (!key.Exists()) return;
  if (key.Number(QStringLiteral("Maximized")).value_or(0) != 0) {
    form.setWindowState(form.windowState() | Qt::WindowMaximized);
    return;
  }
  const QRect outer = form.frameGeometry();
  // Stored sizes include the window frame, while resize() and minimumSize() don't. With a frame
  // adding 16 and a minimum width of 600, a stored 500 is raised to 616 and the form resized to
  // 600.
  const QSize frameExtra = outer.size() - form.size();
  const QSize minOuter = form.minimumSize() + frameExtra;
  QSize size = outer.size();
  if (auto w = key.Number(QStringLiteral("Width"))) size.setWidth(std::max(*w, minOuter.width()));
  if (auto h = key.Number(QStringLiteral("Height")))
    size.setHeight(std::max(*h, minOuter.height()));
  form.resize(size - frameExtra);
  QPoint topLeft = form.pos();
  if (auto left = key.Number(QStringLiteral("Left"))) topLeft.setX(*left);
  if (auto top = key.Number(QStringLiteral("Top"))) topLeft.setY(*top);
  form.move(OnNearestScreen(QRect(topLeft, size)).topLeft());
}

// A window stored on a screen that is no longer there (or at another scale) comes back on
// the screen nearest to where it was, as far in as its size lets it.
QRect OnNearestScreen(const QRect& outer) {
  const QScreen* nearest = nullptr;
  qint64 bestDistance = std::numeric_limits<qint64>::max();
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect free = screen->availableGeometry();
    if (free.intersects(outer) && free.intersected(outer).size() == outer.size()) return outer;
    // Distance runs from the window's centre to the closest point of the free area, and is 0 when
    // the centre lies inside. For an area spanning x 0 to 1919, a centre at x 2500 with y in range
    // gives 581. On a tie the earlier screen stays chosen.
    const QPoint centre = outer.center(), near(std::clamp(centre.x(), free.left(), free.right()),
                                               std::clamp(centre.y(), free.top(), free.bottom()));
    const qint64 distance = qint64{(near - centre).manhattanLength()};
    if (distance < bestDistance) {
      bestDistance = distance;
      nearest = screen;
    }
  }
  if (!nearest) return outer;
  const QRect free = nearest->availableGeometry();
  // QRect::right() is the last column inside, hence the + 1: in an area from 0 to 1919 a window
  // 800 wide may start no further right than 1120. The max comes last so that an oversized window
  // overflows right and down, keeping its top-left corner reachable.
  const int left = std::max(free.left(), std::min(outer.left(), free.right() + 1 - outer.width()));
  const int top = std::max(free.top(), std::min(outer.top(), free.bottom() + 1 - outer.height()));
  return QRect(QPoint(left, top), outer.size());
}

void SaveFormPlacement(const QWidget& form) {
  FormKey key(form);
  if (!key.Writable()) return;
  const bool maximized = form.windowState().testFlag(Qt::WindowMaximized);
  key.SetNumber(QStringLiteral("Maximized"), maximized ? 1 : 0);
  // Leaves the last normal size and place in the store instead of overwriting them with the
  // maximised geometry.
  if (maximized) return;
  const QRect outer = form.frameGeometry();
  key.SetNumber(QStringLiteral("Width"), outer.width());
  key.SetNumber(QStringLiteral("Height"), outer.height());
  key.SetNumber(QStringLiteral("Left"), outer.x());
  key.SetNumber(QStringLiteral("Top"), outer.y());
}

bool ReadFormBool(const QWidget& form, const QString& name) {
  return FormKey(form).Number(name).value_or(0) != 0;
}

void WriteFormBool(const QWidget& form, const QString& name, bool value) {
  // The temporary key lives to the end of the statement, so its destructor has synced the number
  // before the function returns.
  FormKey(form).SetNumber(name, value ? 1 : 0);
}

int32_t ReadFormInteger(const QWidget& form, const QString& name, int32_t fallback) {
  return FormKey(form).Number(name).value_or(fallback);
}

void WriteFormInteger(const QWidget& form, const QString& name, int32_t value) {
  FormKey(form).SetNumber(name, value);
}

int32_t ReadGroupInteger(const QString& group, const QString& name, int32_t fallback) {
  return FormKey(group).Number(name).value_or(fallback);
}

void WriteGroupInteger(const QString& group, const QString& name, int32_t value) {
  FormKey(group).SetNumber(name, value);
}
