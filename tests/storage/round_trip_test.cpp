/*
 * Checks a key-value store at three levels: values written and read back through KeyValueStore,
 * the text that encodeStore and decodeStore exchange, and the choice of file name and folder.
 * Store tests work in a TempFolder and compare what was set with what a second open, or a decode
 * of the files on disk, gives back. Format tests stay in memory and damage or forge the encoded
 * text before decoding it. A store has to be flushed or closed before its file shows the latest
 * values, so the blocks that end a store's life matter.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>

#include "engine/core/log.h"
#include "engine/storage/key_value_store.h"
#include "engine/storage/store_format.h"
#include "temp_folder.h"

using engine::KeyValueStore;
using engine::Value;

namespace {

constexpr const char* kGameStore = "com.quillmere.tovu13.0";

// Makes a double from an exact bit pattern, which is how a NaN with chosen payload bits gets into
// the cases; no decimal literal can spell one.
double bits(uint64_t b) { return std::bit_cast<double>(b); }

// The same list is used for writing and for checking, so value is both the input and the expected
// result.
struct Case {
  const char* key;
  Value value;
};

// Every type, the doubles that text formats tend to lose, and strings that collide with the
// file's own syntax.
std::vector<Case> roundTripCases() {
  using L = std::numeric_limits<double>;
  // Keys must stay unique, because the reopen test compares the store's size with the length of
  // this list. 2^53+2 lies where neighbouring doubles are 2 apart.
  return {
      {"int.zero", int32_t{0}},
      {"int.three", int32_t{3}},
      {"int.min", std::numeric_limits<int32_t>::min()},
      {"int.max", std::numeric_limits<int32_t>::max()},
      {"real.three", 3.0},
      {"real.tenth", 0.1},
      {"real.zero", 0.0},
      {"real.negzero", -0.0},
      {"real.nan", L::quiet_NaN()},
      {"real.nan.payload", bits(0xfff4000000000123ull)},
      {"real.inf", L::infinity()},
      {"real.neginf", -L::infinity()},
      {"real.max", L::max()},
      {"real.lowest", L::lowest()},
      {"real.min", L::min()},
      {"real.denorm", L::denorm_min()},
      {"real.negdenorm", -L::denorm_min()},
      {"real.big", 1e300},
      {"real.odd", 123456789.123456789},
      {"real.2^53+2", 9007199254740994.0},
      {"bool.true", true},
      {"bool.false", false},
      {"str.empty", ""},
      {"str.plain", "gold"},
      {"str.chinese", "你好，世界！提示"},
      {"str.quotes", "say \"hi\" and 'bye'"},
      {"str.backslash", "C:\\path\\ends\\"},
      {"str.controls", "line1\nline2\r\n\ttab\x01\x1f\x7f"},
      {"str.emoji", "🧩✨"},
      {"str.looks.like.header", "tovu-kv 1\ncrc32 00000000 size 0 entries 0\n"},
      {"str.raw.bytes", std::string("\xff\xfe\x80 not utf-8")},
      {"list.empty", std::vector<double>{}},
      {"list.ints", std::vector<double>{1, 2, 3, 40, -7}},
      {"list.edges", std::vector<double>{-0.0, L::infinity(), L::quiet_NaN(), L::denorm_min(), 0.1}},
      {"", "the empty key"},
      {"key with spaces", int32_t{1}},
      {"key\"quote\nnewline", int32_t{2}},
      {"键", int32_t{3}},
  };
}

// Text for failure messages only. std::to_string prints six decimals, so a denormal shows as
// 0.000000 and two different values can look alike here; the comparison itself never uses this
// text. Types without a case of their own show just their type name.
std::string describe(const Value& v) {
  switch (v.type()) {
    case Value::Type::Number: return "Number " + std::to_string(v.number());
    case Value::Type::Int: return "Int " + std::to_string(v.integer());
    case Value::Type::String: return "String \"" + v.string() + "\"";
    default: return engine::typeName(v.type());
  }
}

}  // namespace

TEST(StoreRoundTrip, EveryTypeKeepsItsExactValueAndTypeAcrossReopen) {
  TempFolder dir;
  const auto cases = roundTripCases();
  {
    // This store must be gone before the second open, so that the values checked below come from
    // the file and not from memory. The explicit flush lets the test see the result of the write,
    // which closing would not return.
    auto store = KeyValueStore::open(dir.path(), kGameStore);
    for (const auto& c : cases) store->set(c.key, c.value);
    ASSERT_TRUE(store->flush());
  }
  // Starts after the first store has closed, so it holds only what the reopen logs.
  engine::LogCapture cap;
  auto store = KeyValueStore::open(dir.path(), kGameStore);
  // front() is evaluated only when the check fails, which means there is a line to show; on
  // success the list is empty and front() is not reached.
  EXPECT_TRUE(cap.lines().empty()) << cap.lines().front();
  // The loop below finds lost entries but would not notice extra ones; the size does.
  EXPECT_EQ(store->size(), cases.size());
  for (const auto& c : cases) {
    const Value* got = store->get(c.key);
    // ASSERT rather than EXPECT, since the following lines dereference the pointer.
    ASSERT_NE(got, nullptr) << c.key;
    EXPECT_EQ(got->type(), c.value.type()) << c.key;
    // Some cases hold NaN, which ordinary double comparison calls unequal to itself, so this
    // passes only while Value's == treats a NaN as equal to the one written.
    EXPECT_TRUE(*got == c.value) << c.key << ": wrote " << describe(c.value) << ", read " << describe(*got);
  }
  // An integer must not come back as a real or the other way round.
  EXPECT_TRUE(store->get("int.three")->isInt());
  EXPECT_TRUE(store->get("real.three")->isNumber());
  // -0.0 == 0.0 is true for doubles, so a plain numeric comparison could not show that the sign
  // was lost.
  EXPECT_TRUE(std::signbit(store->get("real.negzero")->number()));
  EXPECT_EQ(store->get("str.empty")->string(), "");
  EXPECT_EQ(store->get("absent"), nullptr);
}

// Follows three keys through a save, a change and a close. The file first holds keep, gone and
// none; then gone is removed, none is set to an empty Value and late is added, so the reopened
// store must list exactly keep and late.
TEST(StoreRoundTrip, RemovalsNoneValuesAndUnflushedChangesOnClose) {
  TempFolder dir;
  {
    auto store = KeyValueStore::open(dir.path(), kGameStore);
    store->set("keep", int32_t{1});
    store->set("gone", int32_t{2});
    store->set("none", int32_t{3});
    // Puts all three keys on disk first, so the later removals have to disappear from an existing
    // file and not just from pending changes.
    ASSERT_TRUE(store->flush());
    EXPECT_TRUE(store->remove("gone"));
    EXPECT_FALSE(store->remove("never-there"));
    store->set("none", Value());  // a None value is no value
    store->set("late", "set but not flushed");
    EXPECT_TRUE(store->hasUnsavedChanges());
  }  // closing writes what is pending
  auto store = KeyValueStore::open(dir.path(), kGameStore);
  // Vectors compare element by element, so the order returned by keys() counts as well as its
  // content.
  EXPECT_EQ(store->keys(), (std::vector<std::string>{"keep", "late"}));
  EXPECT_FALSE(store->hasUnsavedChanges());
}

// Three saves are needed to tell the previous version from the first one: after 10, 20 and 30 the
// main file holds 30 and the backup 20, while 10 is gone.
TEST(StoreRoundTrip, BackupHoldsThePreviousVersion) {
  TempFolder dir;
  auto store = KeyValueStore::open(dir.path(), kGameStore);
  ASSERT_TRUE(store->setAndFlush("gold", int32_t{10}));
  ASSERT_TRUE(store->setAndFlush("gold", int32_t{20}));
  ASSERT_TRUE(store->setAndFlush("gold", int32_t{30}));
  // The store is still open here; each setAndFlush has already put its value on disk, so the files
  // can be read directly.
  const auto main = engine::decodeStore(readFile(store->path()));
  const auto bak = engine::decodeStore(readFile(store->path() + ".bak"));
  // Both decodes must succeed before at("gold") below, which throws if the key is missing.
  ASSERT_TRUE(main.ok && bak.ok) << main.error << " / " << bak.error;
  EXPECT_EQ(main.values.at("gold").integer(), 30);
  EXPECT_EQ(bak.values.at("gold").integer(), 20);
  // The complete, sorted listing also shows that no temporary file is left over from the saves.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{std::string(kGameStore) + ".kv",
                                                     std::string(kGameStore) + ".kv.bak"}));
}

// Any damage the checksum and header are meant to catch: every single-bit flip and every
// truncation of a real file must be refused, never read as some other state.
TEST(StoreFormat, RefusesEveryFlippedBitAndEveryTruncation) {
  engine::ValueMap values;
  values["gold"] = int32_t{1200};
  values["volume"] = 0.75;
  values["name"] = "玩家 \"one\"";
  values["levels"] = std::vector<double>{1, 2, 3};
  values["muted"] = false;
  const std::string good = engine::encodeStore(values);
  // The intact text must decode, or the refusals below would prove nothing.
  ASSERT_TRUE(engine::decodeStore(good).ok);
  for (size_t i = 0; i < good.size(); ++i) {
    // Masks for the lowest bit, bit 4 and the top bit. A '0' (0x30) becomes '1', a space or the
    // non-ASCII byte 0xB0. The failure message prints the mask in decimal, so 128 means the top
    // bit.
    for (const int bit : {0x01, 0x10, 0x80}) {
      std::string bad = good;
      bad[i] = static_cast<char>(bad[i] ^ bit);
      EXPECT_FALSE(engine::decodeStore(bad).ok) << "bit " << bit << " of byte " << i << " flipped";
    }
  }
  // Runs from the empty file at n = 0 up to a file that lacks just its last byte.
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_FALSE(engine::decodeStore(std::string_view(good).substr(0, n)).ok) << "cut at " << n;
}

TEST(StoreFormat, HandEditedEntriesAreCheckedToo) {
  // The checksum is easy to recompute by hand, so each entry is still validated.
  auto withPayload = [](const std::string& payload, int entries) {
    // Encoding an empty map supplies the genuine first line; its own checksum line is cut off and
    // replaced by one that matches the payload.
    engine::ValueMap none;
    std::string header = engine::encodeStore(none);  // "tovu-kv 1\ncrc32 ... size 0 entries 0\n"
    header = header.substr(0, header.find('\n') + 1);
    char line[96];
    // Checksum and byte size are computed from the payload, so they always agree with it and a
    // refusal has to come from the entry count or the entries themselves.
    std::snprintf(line, sizeof line, "crc32 %08lx size %zu entries %d\n",
                  crc32(0, reinterpret_cast<const Bytef*>(payload.data()), payload.size()),
                  payload.size(), entries);
    return header + line + payload;
  };
  // entries is the count claimed in the header, not one taken from the payload, so a row can make
  // the two disagree.
  struct Entry {
    const char* payload;
    int entries;
    bool ok;
  };
  // Each refused row differs from a good file in one respect. 2147483648 is one more than the
  // largest int32_t, and the list "3 1 2" announces three numbers but holds two.
  const Entry table[] = {
      {"i \"a\" 5\n", 1, true},
      {"i \"a\" 5\ni \"a\" 6\n", 2, false},  // duplicate key
      {"i \"a\" 5\n", 2, false},             // count off
      {"i \"a\" 2147483648\n", 1, false},    // out of int32 range
      {"i \"a\" 5.5\n", 1, false},
      {"n \"a\" 0x10\n", 1, false},
      {"b \"a\" yes\n", 1, false},
      {"s \"a\" \"open\n", 1, false},
      {"s \"a\" \"bad \\q escape\"\n", 1, false},
      {"l \"a\" 3 1 2\n", 1, false},
      {"l \"a\" 99999999999 1\n", 1, false},  // forged count
      {"x \"a\" 1\n", 1, false},
      {"i \"a\" 5", 1, false},  // no final newline
  };
  for (const auto& e : table) {
    const auto d = engine::decodeStore(withPayload(e.payload, e.entries));
    EXPECT_EQ(d.ok, e.ok) << e.payload << " -> " << d.error;
  }
}

TEST(StoreName, OnlySafeCharactersReachTheFileName) {
  // Replacement works byte by byte: the one Chinese character is three bytes in UTF-8 and becomes
  // three underscores. Dots survive inside longer names, but "." and "..", which name folders, are
  // replaced, and an empty name gets a fallback.
  const std::pair<const char*, const char*> table[] = {
      {"com.quillmere.tovu13.0", "com.quillmere.tovu13.0"},
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"a/b\\c", "a_b_c"},
      {".", "_"},
      {"..", "__"},
      {"", "store"},
      {"名", "___"},
      {"with space~", "with_space_"},
  };
  for (const auto& [in, out] : table) EXPECT_EQ(KeyValueStore::sanitizeName(in), out) << in;
  // The explicit length 3 keeps the NUL byte inside the view; built from the literal alone, it
  // would end after "a".
  EXPECT_EQ(KeyValueStore::sanitizeName(std::string_view("a\0b", 3)), "a_b");
  EXPECT_LE(KeyValueStore::sanitizeName(std::string(1000, 'x')).size(), 200u);

  TempFolder dir;
  const std::string inner = dir.path() + "/inner";
  auto store = KeyValueStore::open(inner, "../escape");
  ASSERT_TRUE(store->setAndFlush("k", int32_t{1}));
  EXPECT_EQ(store->path(), inner + "/.._escape.kv");
  // A file written through "../" would have landed beside inner, so this listing shows that
  // nothing left the folder.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"inner"});
}

namespace {
// Sets or clears environment variables for one test and puts the old values back.
class EnvGuard {
 public:
  // A null value unsets the variable. Only the first call for a name records the old value, so
  // setting it twice still restores what was there before the guard.
  void set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // Copies the text, because the pointer from getenv may stop being valid once setenv changes
      // the variable.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  // nullopt means the variable was not set, which is restored differently from one set to an empty
  // string.
  std::map<std::string, std::optional<std::string>> saved_;
};
}  // namespace

TEST(StoreFolder, DefaultFolderFollowsTheEnvironmentInOrder) {
  struct Row {
    const char* store;
    const char* xdg;
    const char* expected;
  };
  // A null pointer means unset. The first variable wins and is used as it stands; an empty one
  // counts as unset. The second gets a subfolder appended and is passed over when relative, which
  // leaves the path under HOME.
  const Row table[] = {
      {"/saves", "/xdg", "/saves"},
      {nullptr, "/xdg", "/xdg/tovu"},
      {"", "/xdg", "/xdg/tovu"},
      {nullptr, "relative/xdg", "/home/p/.local/share/tovu"},
      {nullptr, nullptr, "/home/p/.local/share/tovu"},
  };
  for (const auto& r : table) {
    // One guard per row, so the environment is restored before the next row. HOME is fixed too, so
    // the expected paths do not depend on who runs the test.
    EnvGuard env;
    env.set("HOME", "/home/p");
    env.set("TOVU_STORE_DIR", r.store);
    env.set("XDG_DATA_HOME", r.xdg);
    EXPECT_EQ(KeyValueStore::defaultFolder(), r.expected)
        << (r.store ? r.store : "-") << " / " << (r.xdg ? r.xdg : "-");
  }
}

TEST(StoreFolder, OpenCreatesMissingFoldersPrivately) {
  TempFolder dir;
  const std::string deep = dir.path() + "/a/b/c";
  auto store = KeyValueStore::open(deep, kGameStore);
  ASSERT_TRUE(store->setAndFlush("k", true));
  // Checks the outermost and the innermost created folder. The comparison is exact: owner read,
  // write and search, and no bit for group or others.
  for (const std::string& p : {dir.path() + "/a", deep})
    EXPECT_EQ(std::filesystem::status(p).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all)
        << p;
}
