// Store file layout, version 1 (a text file, so a broken save can be read by eye):
//
//   tovu-kv 1\n                                   magic word and format version
//   crc32 <8 hex digits> size <bytes> entries <count>\n
//   <payload: exactly <bytes> bytes, CRC-32 (zlib) over them>
//
// The payload is one line per key, keys in byte order:
//   i "gold" 120               32-bit integer, decimal
//   n "volume" 0.75            64-bit real: shortest decimal that reads back to the same bits,
//                              inf / -inf, -0, or nan:<16 hex digits of the bit pattern>
//   b "muted" true             true / false
//   s "name" "line\none"       string
//   l "levels" 3 1 2 4         list of reals: count, then each real as above
// Keys and strings are in double quotes; bytes 0x80 and up pass through unchanged (UTF-8),
// and \\ \" \n \r \t \xHH stand for a backslash, a quote, LF, CR, tab and any other byte.
// A reader refuses a file whose magic, version, size, checksum or any entry is off.
#include "engine/storage/store_format.h"

#include <zlib.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {

constexpr std::string_view kMagic = "tovu-kv ";
constexpr char kHex[] = "0123456789abcdef";

uint32_t crcOf(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes a uInt length; feed large payloads in pieces.
  while (!bytes.empty()) {
    const size_t n = std::min<size_t>(bytes.size(), 1u << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(n));
    bytes.remove_prefix(n);
  }
  return static_cast<uint32_t>(crc);
}

void appendHex(std::string& out, uint64_t v, int digits) {
  for (int i = digits - 1; i >= 0; --i) out += kHex[(v >> (i * 4)) & 0xf];
}

void appendQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          appendHex(out, c, 2);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void appendReal(std::string& out, double d) {
  if (std::isnan(d)) {
    out += "nan:";
    appendHex(out, std::bit_cast<uint64_t>(d), 16);
    return;
  }
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  out.append(buf, r.ptr);
}

template <class T>
void appendInteger(std::string& out, T v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Reads one payload line at a time; every method returns false on malformed input.
class Cursor {
 public:
  explicit Cursor(std::string_view s) : s_(s) {}
  bool atEnd() const { return pos_ >= s_.size(); }
  size_t remaining() const { return s_.size() - pos_; }

  bool expect(char c) {
    if (atEnd() || s_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  bool readChar(char& c) {
    if (atEnd()) return false;
    c = s_[pos_++];
    return true;
  }

  // A run of characters up to the next space or newline (not consumed).
  std::string_view token() {
    const size_t start = pos_;
    while (!atEnd() && s_[pos_] != ' ' && s_[pos_] != '\n') ++pos_;
    return s_.substr(start, pos_ - start);
  }

  bool readQuoted(std::string& out) {
    out.clear();
    if (!expect('"')) return false;
    while (!atEnd()) {
      const char c = s_[pos_++];
      if (c == '"') return true;
      if (c == '\n') return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      char e;
      if (!readChar(e)) return false;
      switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
          if (remaining() < 2) return false;
          uint8_t byte = 0;
          const auto r = std::from_chars(s_.data() + pos_, s_.data() + pos_ + 2, byte, 16);
          if (r.ptr != s_.data() + pos_ + 2) return false;
          pos_ += 2;
          out += static_cast<char>(byte);
          break;
        }
        default: return false;
      }
    }
    return false;
  }

 private:
  std::string_view s_;
  size_t pos_ = 0;
};

bool parseReal(std::string_view t, double& out) {
  if (t.starts_with("nan:")) {
    t.remove_prefix(4);
    uint64_t bits = 0;
    if (t.size() != 16) return false;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), bits, 16);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    out = std::bit_cast<double>(bits);
    return std::isnan(out);
  }
  if (t.empty() || t.front() == '+') return false;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

template <class T>
bool parseInteger(std::string_view t, T& out, int base = 10) {
  if (t.empty()) return false;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), out, base);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

bool parseValue(char tag, Cursor& in, Value& out) {
  switch (tag) {
    case 'i': {
      int32_t v;
      if (!parseInteger(in.token(), v)) return false;
      out = v;
      return true;
    }
    case 'n': {
      double v;
      if (!parseReal(in.token(), v)) return false;
      out = v;
      return true;
    }
    case 'b': {
      const std::string_view t = in.token();
      if (t != "true" && t != "false") return false;
      out = (t == "true");
      return true;
    }
    case 's': {
      std::string s;
      if (!in.readQuoted(s)) return false;
      out = std::move(s);
      return true;
    }
    case 'l': {
      size_t count;
      if (!parseInteger(in.token(), count)) return false;
      // Each element needs at least two bytes; this bounds the reserve on a forged count.
      if (count > in.remaining() / 2) return false;
      std::vector<double> list;
      list.reserve(count);
      for (size_t i = 0; i < count; ++i) {
        double d;
        if (!in.expect(' ') || !parseReal(in.token(), d)) return false;
        list.push_back(d);
      }
      out = std::move(list);
      return true;
    }
    default: return false;
  }
}

DecodedStore failure(std::string why) {
  DecodedStore d;
  d.error = std::move(why);
  return d;
}

// Splits off the text up to the next newline; false when there is none.
bool takeLine(std::string_view& rest, std::string_view& line) {
  const size_t nl = rest.find('\n');
  if (nl == std::string_view::npos) return false;
  line = rest.substr(0, nl);
  rest.remove_prefix(nl + 1);
  return true;
}

}  // namespace

std::string encodeStore(const ValueMap& values) {
  std::string payload;
  size_t entries = 0;
  for (const auto& [key, value] : values) {
    char tag = 0;
    switch (value.type()) {
      case Value::Type::None: continue;
      case Value::Type::Int: tag = 'i'; break;
      case Value::Type::Number: tag = 'n'; break;
      case Value::Type::Bool: tag = 'b'; break;
      case Value::Type::String: tag = 's'; break;
      case Value::Type::NumberList: tag = 'l'; break;
    }
    payload += tag;
    payload += ' ';
    appendQuoted(payload, key);
    payload += ' ';
    switch (value.type()) {
      case Value::Type::None: break;
      case Value::Type::Int: appendInteger(payload, value.integer()); break;
      case Value::Type::Number: appendReal(payload, value.number()); break;
      case Value::Type::Bool: payload += value.boolean() ? "true" : "false"; break;
      case Value::Type::String: appendQuoted(payload, value.string()); break;
      case Value::Type::NumberList:
        appendInteger(payload, value.numberList().size());
        for (const double d : value.numberList()) {
          payload += ' ';
          appendReal(payload, d);
        }
        break;
    }
    payload += '\n';
    ++entries;
  }

  std::string out;
  out.reserve(payload.size() + 64);
  out += kMagic;
  appendInteger(out, kStoreFormatVersion);
  out += "\ncrc32 ";
  appendHex(out, crcOf(payload), 8);
  out += " size ";
  appendInteger(out, payload.size());
  out += " entries ";
  appendInteger(out, entries);
  out += '\n';
  out += payload;
  return out;
}

DecodedStore decodeStore(std::string_view bytes) {
  if (bytes.empty()) return failure("empty file");
  std::string_view rest = bytes;
  std::string_view line;
  if (!takeLine(rest, line)) {
    const bool prefix = kMagic.starts_with(bytes.substr(0, kMagic.size())) || bytes.starts_with(kMagic);
    return failure(prefix ? "truncated header" : "not a store file");
  }
  if (!line.starts_with(kMagic)) return failure("not a store file");
  int version = 0;
  if (!parseInteger(line.substr(kMagic.size()), version)) return failure("bad version field");
  if (version != kStoreFormatVersion) return failure("unknown version " + std::to_string(version));

  if (!takeLine(rest, line)) return failure("truncated header");
  uint32_t crc = 0;
  size_t size = 0, entries = 0;
  {
    Cursor h(line);
    if (!h.expect('c') || !h.expect('r') || !h.expect('c') || !h.expect('3') || !h.expect('2') ||
        !h.expect(' ') || !parseInteger(h.token(), crc, 16) || !h.expect(' ') || h.token() != "size" ||
        !h.expect(' ') || !parseInteger(h.token(), size) || !h.expect(' ') || h.token() != "entries" ||
        !h.expect(' ') || !parseInteger(h.token(), entries) || !h.atEnd())
      return failure("bad header line");
  }
  if (rest.size() < size)
    return failure("truncated (" + std::to_string(rest.size()) + " of " + std::to_string(size) +
                   " payload bytes)");
  if (rest.size() > size) return failure("unexpected bytes after the payload");
  if (crcOf(rest) != crc) return failure("bad checksum");

  DecodedStore d;
  Cursor in(rest);
  size_t lineNo = 2;
  while (!in.atEnd()) {
    ++lineNo;
    const std::string bad = "bad entry on line " + std::to_string(lineNo);
    char tag;
    std::string key;
    Value value;
    if (!in.readChar(tag) || !in.expect(' ') || !in.readQuoted(key) || !in.expect(' ') ||
        !parseValue(tag, in, value) || !in.expect('\n'))
      return failure(bad);
    if (!d.values.emplace(std::move(key), std::move(value)).second)
      return failure("duplicate key on line " + std::to_string(lineNo));
  }
  if (d.values.size() != entries) return failure("entry count does not match the header");
  d.ok = true;
  return d;
}

}  // namespace engine
