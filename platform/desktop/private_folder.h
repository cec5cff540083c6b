// The per-user private folder that holds the single-instance lock, socket and
// hand-over file: a real folder (not a link), owned by this user, mode 0700.
#pragma once

#include <string>

// True when path names a folder (not a link) owned by this user that neither
// group nor others may enter, read or write.
bool IsPrivateFolder(const std::string& path);

// The folder "vexa-dictionary" under base, made with mode 0700 when missing.
// Empty when base is unusable or the folder is not private (see above).
std::string PrivateFolderUnder(const std::string& base);

// The first private folder to be had: under $XDG_RUNTIME_DIR, else under the
// user's cache folder ($XDG_CACHE_HOME or ~/.cache). Empty when none.
std::string UserPrivateFolder();
