#include "components/just_one.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QWidget>

#include <unistd.h>

#include <cstdlib>

#include "platform/desktop/handover_file.h"
#include "platform/desktop/private_folder.h"
#include "platform/desktop/window_front.h"

namespace {

const char kParameterFileName[] = "Just1.pr~";
const QByteArray kStartMessage = "1027\n";
const QByteArray kAnswer = "1\n";
constexpr int kAnswerWaitMs = 5000;

// A file name that stands for mutexName alone: the name itself when it is
// short and plain, else a digest of it.
QString NameFor(const QString& mutexName) {
  static const QRegularExpression plain("^[A-Za-z0-9_-]{1,48}$");
  if (plain.match(mutexName).hasMatch()) return mutexName;
  QByteArray digest = QCryptographicHash::hash(mutexName.toUtf8(), QCryptographicHash::Sha256);
  return "h-" + QString::fromLatin1(digest.toHex().left(40));
}

// Sends the start message and waits until it is acknowledged or the deadline passes.
void WakeFirstInstance(const QString& serverPath) {
  QDeadlineTimer deadline(kAnswerWaitMs);
  QLocalSocket socket;
  socket.connectToServer(serverPath);
  if (!socket.waitForConnected(int(deadline.remainingTime()))) return;
  socket.write(kStartMessage);
  if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return;
  while (!socket.canReadLine() && !deadline.hasExpired())
    if (!socket.waitForReadyRead(int(deadline.remainingTime()))) return;
}

}  // namespace

TJustOne::TJustOne(QWidget* owner) : QObject(owner), FOwner(owner) {}

TJustOne::~TJustOne() = default;

QString TJustOne::PrivateFolder() { return QFile::decodeName(UserPrivateFolder().c_str()); }

QString TJustOne::ParameterFilePath() {
  QString folder = PrivateFolder();
  return folder.isEmpty() ? QString() : folder + "/" + kParameterFileName;
}

QString TJustOne::LockPath() const { return PrivateFolder() + "/" + NameFor(FMutexName) + ".lock"; }

QString TJustOne::ServerPath() const {
  return PrivateFolder() + "/" + NameFor(FMutexName) + ".sock";
}

bool TJustOne::IsListening() const { return FServer && FServer->isListening(); }

void TJustOne::CheckInstance() {
  if (HandOverToRunningInstance()) std::exit(1);
}

bool TJustOne::HandOverToRunningInstance() {
  if (FMutexName.isEmpty() || PrivateFolder().isEmpty()) return false;
  switch (FMutex.Acquire(QFile::encodeName(LockPath()).toStdString())) {
    case TUserLock::TResult::TakenByOther:
      HandOver();
      return true;
    case TUserLock::TResult::Held:
      Listen(true);
      break;
    // Without the lock another instance may own the socket: never remove it.
    case TUserLock::TResult::Failed:
      Listen(false);
      break;
  }
  return false;
}

void TJustOne::HandOver() {
  QStringList entries = QCoreApplication::arguments().mid(1);
  entries.prepend(QCoreApplication::applicationFilePath());
  QString file = ParameterFilePath();
  WriteHandOverFile(file, entries);
  WakeFirstInstance(ServerPath());
  unlink(QFile::encodeName(file).constData());
}

void TJustOne::Listen(bool removeStale) {
  if (IsListening()) return;
  // Holding the lock proves a socket left at the name belongs to no one.
  if (removeStale) QLocalServer::removeServer(ServerPath());
  // The socket lies in the user's private folder (mode 0700, checked): no other user can
  // reach it, so it needs no access mode of its own (which would cost a temporary folder
  // and a rename at every start).
  FServer = std::make_unique<QLocalServer>();
  connect(FServer.get(), &QLocalServer::newConnection, this, &TJustOne::Accept);
  if (!FServer->listen(ServerPath())) FServer.reset();
}

void TJustOne::Accept() {
  while (QLocalSocket* socket = FServer->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Answer(socket); });
    if (socket->canReadLine() && !Answer(socket)) return;
  }
}

bool TJustOne::Answer(QLocalSocket* socket) {
  QPointer<QLocalSocket> alive(socket);
  while (alive && alive->canReadLine()) {
    if (alive->readLine() != kStartMessage) continue;
    if (!StartInstance()) return false;
    if (!alive) return true;
    alive->write(kAnswer);
    alive->flush();
  }
  return true;
}

bool TJustOne::StartInstance() {
  // The handler may run an event loop of its own, in which this guard and its owner may go.
  const QPointer<TJustOne> alive(this);
  bool useDefault = true;
  if (FOnStartInstance) {
    const TOnStartInstance handler = FOnStartInstance;  // stays whole while it runs
    handler(this, ReadHandOverFile(ParameterFilePath()), useDefault);
  }
  if (!alive) return false;
  if (useDefault) BringOwnerBack();
  return true;
}

void TJustOne::BringOwnerBack() {
  if (FOwner) BringToFront(*FOwner);
}
