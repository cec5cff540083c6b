/*
 * Turns entries into lines and back, and carries them through a file. The writer fills a temporary
 * file beside the target and renames it into place, so a reader finds either the old content or
 * the whole new one. The reader checks the opened descriptor before it reads and decodes.
 */
#include "platform/desktop/handover_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool WriteAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than offered; the next round goes on from done.
    ssize_t n = write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0) return false;
    done += n;
  }
  return true;
}

}  // namespace

QByteArray EncodeHandOverLines(const QStringList& entries) {
  QByteArray bytes;
  for (const QString& entry : entries) bytes += QFile::encodeName(entry) + "\r\n";
  return bytes;
}

QStringList DecodeHandOverLines(const QByteArray& bytes) {
  QStringList entries;
  qsizetype start = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    entries << QFile::decodeName(bytes.mid(start, i - start));
    // In "a\r\nb" the CR at 1 ends "a"; skipping the LF puts start at 3. Without the skip the LF
    // would add an empty entry.
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) entries << QFile::decodeName(bytes.mid(start));
  return entries;
}

bool WriteHandOverFile(const QString& path, const QStringList& entries) {
  std::string target = QFile::encodeName(path).toStdString();
  std::string temp = target + ".XXXXXX";
  // mkostemp creates the file with O_EXCL: it never opens an existing name.
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool written = WriteAll(fd, EncodeHandOverLines(entries));
  // close stands first so that it runs even after a failed write.
  written = close(fd) == 0 && written;
  if (written && std::rename(temp.c_str(), target.c_str()) == 0) return true;
  unlink(temp.c_str());
  return false;
}

QStringList ReadHandOverFile(const QString& path) {
  // Not blocking: a pipe planted at the name must not hold the reader up.
  int fd =
      open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return {};
  }
  QFile file;
  // From here the QFile closes fd; a failed open leaves that to this function.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    close(fd);
    return {};
  }
  return DecodeHandOverLines(file.readAll());
}
