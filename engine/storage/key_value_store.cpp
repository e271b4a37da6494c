#include "engine/storage/key_value_store.h"

#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "engine/core/log.h"
#include "engine/storage/file_io.h"

namespace engine {
namespace {

namespace io = storage_io;

// Long names are cut so every derived name (.kv.corrupt-<time>-<n>) fits in 255 bytes.
constexpr size_t kMaxNameBytes = 200;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string utcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

bool isDigits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Temporary files a killed writer may have left: <file>.tmp-<pid> and <file>.bak.tmp-<pid>.
void removeStrayTemporaries(const std::string& folder, const std::string& fileName) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string prefixes[] = {fileName + ".tmp-", fileName + ".bak.tmp-"};
  std::vector<std::string> stray;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view n = e->d_name;
    for (const auto& p : prefixes)
      if (n.starts_with(p) && isDigits(n.substr(p.size()))) stray.emplace_back(n);
  }
  ::closedir(dir);
  for (const auto& n : stray) ::unlink((folder + "/" + n).c_str());
}

struct ReadResult {
  enum State { Missing, Good, Bad } state = Missing;
  std::string reason;
  ValueMap values;
};

ReadResult readStoreFile(const std::string& path) {
  ReadResult r;
  std::string bytes;
  bool missing = false;
  if (std::string err = io::readWholeFile(path, bytes, missing); !err.empty()) {
    r.state = ReadResult::Bad;
    r.reason = err;
    return r;
  }
  if (missing) return r;
  DecodedStore d = decodeStore(bytes);
  if (!d.ok) {
    r.state = ReadResult::Bad;
    r.reason = d.error;
    return r;
  }
  r.state = ReadResult::Good;
  r.values = std::move(d.values);
  return r;
}

std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Moves a broken file out of the way and says where it went, for the log line.
std::string keepAside(const std::string& path) {
  std::string movedTo;
  if (std::string err = io::moveAsideNoReplace(path, path + ".corrupt-" + utcStamp(), movedTo);
      !err.empty())
    return "left in place (" + err + ")";
  return "kept as " + baseName(movedTo);
}

}  // namespace

std::string KeyValueStore::sanitizeName(std::string_view name) {
  std::string out;
  for (const char c : name.substr(0, kMaxNameBytes)) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    out += ok ? c : '_';
  }
  if (out.empty()) return "store";
  if (out.find_first_not_of('.') == std::string::npos) out.assign(out.size(), '_');
  return out;
}

std::string KeyValueStore::defaultFolder() {
  if (std::string d = env("TOVU_STORE_DIR"); !d.empty()) return d;
  // XDG asks for absolute paths and says to ignore relative ones.
  if (std::string d = env("XDG_DATA_HOME"); !d.empty() && d.front() == '/') return d + "/tovu";
  std::string home = env("HOME");
  if (home.empty())
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  if (home.empty()) {
    logLine("store: no home folder known, saving under ./tovu-data");
    return "tovu-data";
  }
  return home + "/.local/share/tovu";
}

std::unique_ptr<KeyValueStore> KeyValueStore::open(const std::string& folder, const std::string& name) {
  std::string f = folder.empty() ? std::string(".") : folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  std::unique_ptr<KeyValueStore> store(new KeyValueStore(f, sanitizeName(name) + ".kv"));
  store->load();
  return store;
}

KeyValueStore::KeyValueStore(std::string folder, std::string fileName)
    : folder_(std::move(folder)), fileName_(std::move(fileName)), path_(folder_ + "/" + fileName_) {}

KeyValueStore::~KeyValueStore() {
  if (dirty_) flush();
}

void KeyValueStore::load() {
  if (std::string err = io::makeDirectories(folder_, 0700); !err.empty()) {
    logLine("store ", path_, ": ", err, "; keeping values in memory until it can be saved");
    failing_ = true;  // the open already said it; do not repeat it on every flush
    return;
  }
  removeStrayTemporaries(folder_, fileName_);

  const std::string bakPath = path_ + ".bak";
  ReadResult main = readStoreFile(path_);
  if (main.state == ReadResult::Good) {
    values_ = std::move(main.values);
    mainIsGood_ = true;
    return;
  }
  ReadResult bak = readStoreFile(bakPath);
  if (main.state == ReadResult::Missing && bak.state == ReadResult::Missing) return;  // new store

  // Everything that happened goes into one line.
  std::string line = "store " + path_ + ": ";
  if (main.state == ReadResult::Bad)
    line += "unreadable (" + main.reason + "), " + keepAside(path_);
  else
    line += "file missing";
  if (bak.state == ReadResult::Good) {
    values_ = std::move(bak.values);
    line += "; restored " + std::to_string(values_.size()) + " keys from " + baseName(bakPath);
  } else if (bak.state == ReadResult::Bad) {
    line += "; backup unreadable too (" + bak.reason + "), " + keepAside(bakPath) + "; starting empty";
  } else {
    line += "; no backup, starting empty";
  }
  logLine(line);
  io::syncDirectory(folder_);  // make the moves aside stick before anything else is written

  // Put a good main file back at once so the next open does not go through this again.
  if (bak.state == ReadResult::Good) {
    dirty_ = true;
    flush();
  }
}

const Value* KeyValueStore::get(std::string_view key) const {
  const auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

void KeyValueStore::set(std::string_view key, Value value) {
  if (value.isNone()) {
    remove(key);
    return;
  }
  const auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
    dirty_ = true;
  } else if (!(it->second == value)) {
    it->second = std::move(value);
    dirty_ = true;
  }
}

bool KeyValueStore::remove(std::string_view key) {
  const auto it = values_.find(key);
  if (it == values_.end()) return false;
  values_.erase(it);
  dirty_ = true;
  return true;
}

std::vector<std::string> KeyValueStore::keys() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& kv : values_) out.push_back(kv.first);
  return out;
}

bool KeyValueStore::setAndFlush(std::string_view key, Value value) {
  set(key, std::move(value));
  return flush();
}

bool KeyValueStore::flush() {
  const std::string tmp = path_ + ".tmp-" + std::to_string(::getpid());
  if (std::string err = io::writeFileSynced(tmp, encodeStore(values_)); !err.empty()) {
    ::unlink(tmp.c_str());
    noteWriteFailure(err);
    return false;
  }
  // The current file becomes the backup before it is replaced; both names always hold a
  // complete version. A main file we could not vouch for is never promoted to backup.
  if (mainIsGood_) saveBackup();
  if (::rename(tmp.c_str(), path_.c_str()) != 0) {
    const std::string err = "cannot rename to " + path_ + ": " + io::errnoText(errno);
    ::unlink(tmp.c_str());
    noteWriteFailure(err);
    return false;
  }
  mainIsGood_ = true;
  if (std::string err = io::syncDirectory(folder_); !err.empty()) {
    noteWriteFailure(err);
    return false;
  }
  dirty_ = false;
  if (failing_) {
    failing_ = false;
    logLine("store ", path_, ": saving works again");
  }
  return true;
}

void KeyValueStore::saveBackup() {
  const std::string bak = path_ + ".bak";
  const std::string scratch = bak + ".tmp-" + std::to_string(::getpid());
  bool missing = false;
  std::string err = io::replaceWithCopyOf(path_, bak, scratch, missing);
  if (err.empty()) {
    backupFailing_ = false;
    return;
  }
  // Something at the backup name refuses to be replaced (a folder, say): keep it aside as a
  // broken file is kept, and try once more.
  std::string line = "store " + path_ + ": backup not replaced (" + err + ")";
  if (io::exists(bak)) {
    line += ", " + keepAside(bak);
    err = io::replaceWithCopyOf(path_, bak, scratch, missing);
  }
  if (err.empty()) {
    backupFailing_ = false;
    logLine(line, "; backup written");
    return;
  }
  // The main file is still written: an old backup is worth less than this session's progress.
  if (!backupFailing_) logLine(line, "; saving without a backup until it can be written");
  backupFailing_ = true;
}

void KeyValueStore::noteWriteFailure(const std::string& reason) {
  dirty_ = true;
  if (failing_) return;
  failing_ = true;
  logLine("store ", path_, ": save failed (", reason, "); keeping values in memory, retrying on the next save");
}

}  // namespace engine
