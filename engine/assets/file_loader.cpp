/*
 * Turns one LoadJob into one LoadResult: loadAssetFile reads the whole file into memory, then
 * decodes it by the job's kind. The two kind functions derive that kind from a path. Failures come
 * back as text in the error field, with data left empty. Nothing is kept between calls.
 */
#include "engine/assets/file_loader.h"

#include <cstdio>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_paths.h"
#include "engine/audio/decode.h"
#include "engine/render/renderer.h"
#include "engine/symbols/symbol_reader.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

bool readWholeFile(const fs::path& root, const std::string& relative, std::vector<uint8_t>* out,
                   std::string* why) {
  fs::path full;
  if (!resolveInsideFolder(root, relative, &full, why)) return false;
  std::error_code ec;
  auto status = fs::status(full, ec);
  if (ec || !fs::exists(status)) {
    *why = "file not found";
    return false;
  }
  // Directories, pipes and devices stop here, since reading one could block or has no usable size.
  if (!fs::is_regular_file(status)) {
    *why = "not a regular file";
    return false;
  }
  uintmax_t size = fs::file_size(full, ec);
  if (ec) {
    *why = "cannot read size: " + ec.message();
    return false;
  }
  // Checked before the resize below, so an oversized file never costs its memory.
  if (size > kMaxAssetFileBytes) {
    *why = "file too large (" + std::to_string(size) + " bytes)";
    return false;
  }
  std::FILE* f = std::fopen(full.c_str(), "rb");
  if (!f) {
    *why = "cannot open file";
    return false;
  }
  out->resize(static_cast<size_t>(size));
  // An empty file skips fread, because data() of an empty vector may be null; got and size are
  // then both 0 and the read succeeds.
  size_t got = size ? std::fread(out->data(), 1, out->size(), f) : 0;
  std::fclose(f);
  // A file that shrank after its size was taken ends up here instead of passing on a zero-filled
  // tail.
  if (got != out->size()) {
    *why = "read failed after " + std::to_string(got) + " of " + std::to_string(size) + " bytes";
    return false;
  }
  return true;
}

void decode(const std::vector<uint8_t>& bytes, const LoadJob& job, LoadResult* r) {
  switch (job.kind) {
    case FileKind::Picture: {
      PixelImage img;
      if (decodePng(bytes.data(), bytes.size(), &img, &r->error)) r->data = std::move(img);
      break;
    }
    case FileKind::Sound: {
      auto sound = decodeSound(bytes.data(), bytes.size(), job.path, &r->error);
      if (sound) r->data = std::move(sound);
      else if (r->error.empty()) r->error = "undecodable sound";
      break;
    }
    case FileKind::Xml: {
      auto doc = std::make_shared<pugi::xml_document>();
      pugi::xml_parse_result parsed = doc->load_buffer(bytes.data(), bytes.size());
      if (parsed) r->data = std::move(doc);
      else r->error = std::string("invalid XML: ") + parsed.description() + " at byte " +
                      std::to_string(parsed.offset);
      break;
    }
    case FileKind::Json: {
      // accept checks the syntax without building a document; the original bytes are kept as text.
      if (nlohmann::json::accept(bytes.begin(), bytes.end())) r->data = std::string(bytes.begin(), bytes.end());
      else r->error = "invalid JSON";
      break;
    }
    case FileKind::Atlas: {
      Atlas atlas;
      if (parseAtlas(reinterpret_cast<const char*>(bytes.data()), bytes.size(), job.path, &atlas, &r->error))
        r->data = std::move(atlas);
      break;
    }
    case FileKind::Symbols: {
      SymbolData data;
      if (parseSymbolData(bytes.data(), bytes.size(), job.bundle, &data, &r->error)) r->data = std::move(data);
      break;
    }
    case FileKind::Unsupported:
      r->error = "unsupported file type";
      break;
  }
  // Catches a decoder that failed without giving a reason, so a result without data still carries
  // an error.
  if (r->error.empty() && std::holds_alternative<std::monostate>(r->data)) r->error = "could not be decoded";
}

}  // namespace

FileKind otherAssetKind(std::string_view path) {
  std::string ext = assetExtension(path);
  if (ext == "png") return FileKind::Picture;
  if (ext == "mp3" || ext == "wav" || ext == "ogg") return FileKind::Sound;
  if (ext == "xml") return FileKind::Xml;
  if (ext == "json") return FileKind::Json;
  return FileKind::Unsupported;
}

FileKind bundleFileKind(std::string_view path, std::string_view bundleName) {
  std::string ext = assetExtension(path);
  if (ext == "png") return FileKind::Picture;
  if (ext == "xml") return FileKind::Atlas;
  // For bundle "CommonMenu", "CommonMenu/CommonMenu.bytes" is symbol data, but
  // "CommonMenu/extra.bytes" is unsupported. The base name must match in case, though the
  // extension need not.
  if (ext == "bytes" && assetBaseName(path) == bundleName) return FileKind::Symbols;
  return FileKind::Unsupported;
}

LoadResult loadAssetFile(const fs::path& root, const LoadJob& job) {
  LoadResult r;
  // Run and entry are copied before the read, so a failed file still tells which load and queue
  // entry it counts toward.
  r.run = job.run;
  r.entry = job.entry;
  r.path = job.path;
  r.kind = job.kind;
  std::vector<uint8_t> bytes;
  if (!readWholeFile(root, job.path, &bytes, &r.error)) return r;
  decode(bytes, job, &r);
  return r;
}

}  // namespace engine
