/*
 * Finds or makes a folder that only this user can use, trying the runtime folder first and the
 * cache folder second. Each base is checked before anything is made in it, and the resulting
 * folder is checked again afterwards. An empty string stands for failure throughout, and an empty
 * base is refused like any other unusable one.
 */
#include "platform/desktop/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace {

const char kFolderName[] = "vexa-dictionary";

// A base folder is usable when it is ours and nobody else may write in it.
bool IsUsableBase(const std::string& base) {
  if (base.empty() || base.front() != '/') return false;
  struct stat st {};
  if (stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Mode 0755 passes, 0775 fails on the group's write bit.
  return st.st_uid == getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

// ~/.cache (or $XDG_CACHE_HOME), made 0700 when it does not exist yet.
std::string CacheBase() {
  const char* home = std::getenv("HOME");
  std::string base = EnvOr("XDG_CACHE_HOME", home && *home ? std::string(home) + "/.cache" : "");
  if (!base.empty() && mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return base;
}

}  // namespace

bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

std::string PrivateFolderUnder(const std::string& base) {
  if (!IsUsableBase(base)) return {};
  std::string folder = base + "/" + kFolderName;
  // EEXIST tells only that the name is taken, perhaps by a link or a file, so IsPrivateFolder
  // decides below.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(folder) ? folder : std::string();
}

std::string UserPrivateFolder() {
  std::string folder = PrivateFolderUnder(EnvOr("XDG_RUNTIME_DIR", ""));
  return folder.empty() ? PrivateFolderUnder(CacheBase()) : folder;
}
