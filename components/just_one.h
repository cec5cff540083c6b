// Keeps a program to one running instance per user. A second start hands its
// command line to the first through a file in the user's private folder,
// wakes it through a local socket named after MutexName, waits (at most 5 s)
// until the first has handled it, and ends with exit code 1.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "platform/desktop/user_lock.h"

class QLocalServer;
class QLocalSocket;
class QWidget;

class TJustOne : public QObject {
  Q_OBJECT

 public:
  // Sender, the other start's command line (program path first), and the
  // in-out default reaction (true on entry: restore and raise the owner).
  using TOnStartInstance =
      std::function<void(TJustOne* Sender, const QStringList& p_lstParams, bool& p_bDefault)>;

  // owner: the window that is brought back when another start hands over.
  explicit TJustOne(QWidget* owner);
  ~TJustOne() override;

  QString MutexName() const { return FMutexName; }
  // Empty (the default) switches the guard off completely.
  void SetMutexName(const QString& name) { FMutexName = name; }
  void SetOnStartInstance(TOnStartInstance handler) { FOnStartInstance = std::move(handler); }

  // Second start: hands the command line over and ends the process with exit
  // code 1, inside this call. Otherwise: holds the name for the lifetime of
  // this object and serves later starts. Needs a QCoreApplication.
  void CheckInstance();
  // As CheckInstance, but a second start returns true after handing over and
  // leaves ending the process (with exit code 1) to the caller.
  bool HandOverToRunningInstance();

  // True after CheckInstance when this instance serves later starts.
  bool IsListening() const;

  // The user's private folder (empty when none) and the hand-over file in it.
  static QString PrivateFolder();
  static QString ParameterFilePath();

 private:
  void HandOver();
  void Listen(bool removeStale);
  void Accept();
  // Both false when the handler destroyed this guard: nothing of it may be touched then.
  bool Answer(QLocalSocket* socket);
  bool StartInstance();
  void BringOwnerBack();
  QString LockPath() const;
  QString ServerPath() const;

  QPointer<QWidget> FOwner;
  QString FMutexName;
  TOnStartInstance FOnStartInstance;
  TUserLock FMutex;
  std::unique_ptr<QLocalServer> FServer;
};
