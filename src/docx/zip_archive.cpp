// libzip wrappers: bounded reading of one entry from memory, building an archive in memory.
#include "docx/zip_archive.h"

#include <zip.h>

#include <memory>

namespace lintora::inline docx {

namespace {

std::string error_text(zip_error_t* err) { return zip_error_strerror(err); }

struct ArchiveCloser {
  // A read-only archive is released with zip_discard, so nothing is ever written back.
  void operator()(zip_t* za) const { zip_discard(za); }
};
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// A failure keeps ok false and data empty; only the error is set.
ZipEntryRead read_failure(ZipReadError::Kind kind, std::string message) {
  ZipEntryRead r;
  r.error = {kind, std::move(message)};
  return r;
}

std::string too_large_text(uint64_t max_size) {
  // The limit is shown in whole MiB, rounded down: kMaxDocxPartSize of 256 × 1024 × 1024 prints
  // 256.
  return "解压后的内容超过 " + std::to_string(max_size / (1024 * 1024)) + " MiB 上限，已拒绝读取";
}

}  // namespace

ZipEntryRead read_zip_entry(std::string_view archive, const std::string& name, uint64_t max_size) {
  zip_error_t err;
  // libzip opens zero bytes as a new, empty archive; as a file read from disk that is no archive at all.
  if (archive.empty()) {
    zip_error_init_with_code(&err, ZIP_ER_NOZIP);
    std::string text = error_text(&err);
    zip_error_fini(&err);
    return read_failure(ZipReadError::kNotZip, text);
  }
  zip_error_init(&err);
  // With freep 0 the source borrows the bytes without owning them; they outlive the archive, since
  // both are released before this call returns.
  zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &err);
  if (src == nullptr) {
    std::string text = error_text(&err);
    zip_error_fini(&err);
    return read_failure(ZipReadError::kNotZip, text);
  }
  std::unique_ptr<zip_t, ArchiveCloser> za(zip_open_from_source(src, ZIP_RDONLY, &err));
  if (!za) {
    std::string text = error_text(&err);
    zip_error_fini(&err);
    // When opening fails the source still belongs to the caller and is freed here; after success
    // the archive owns it and zip_discard releases it.
    zip_source_free(src);
    return read_failure(ZipReadError::kNotZip, text);
  }
  zip_error_fini(&err);

  zip_int64_t index = zip_name_locate(za.get(), name.c_str(), 0);
  // A missing name and an entry that cannot be opened both give kNoEntry with an empty message.
  if (index < 0) return read_failure(ZipReadError::kNoEntry, {});
  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(za.get(), static_cast<zip_uint64_t>(index), 0));
  if (!file) return read_failure(ZipReadError::kNoEntry, {});

  zip_stat_t st;
  zip_stat_init(&st);
  // The declared size is checked first so an oversized entry fails before any inflating; if stat
  // fails or the size is unknown, only the read loop's bound applies.
  if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
      st.size > max_size) {
    return read_failure(ZipReadError::kRead, too_large_text(max_size));
  }

  // The declared size may lie: the bound is checked again on the bytes actually inflated.
  std::string data;
  char buf[1 << 16];
  for (;;) {
    zip_int64_t n = zip_fread(file.get(), buf, sizeof buf);
    if (n < 0) return read_failure(ZipReadError::kRead, zip_file_strerror(file.get()));
    if (n == 0) break;
    // The bound is tested before appending, so data never exceeds max_size; with max_size 0 any
    // entry with content fails with kRead, which is how import_docx asks only whether an entry
    // exists.
    if (data.size() + static_cast<uint64_t>(n) > max_size) {
      return read_failure(ZipReadError::kRead, too_large_text(max_size));
    }
    data.append(buf, static_cast<size_t>(n));
  }
  ZipEntryRead ok;
  ok.ok = true;
  ok.data = std::move(data);
  return ok;
}

Result<std::string> build_zip(const std::vector<ZipEntry>& entries) {
  zip_error_t err;
  zip_error_init(&err);
  // An empty growable buffer source that will receive the written archive.
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (out == nullptr) {
    std::string text = error_text(&err);
    zip_error_fini(&err);
    return fail(text);
  }
  // The archive releases its source on close; keep it to read the finished bytes back.
  zip_source_keep(out);
  // The guard drops the kept reference on every return, after za has been closed or discarded.
  std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> out_guard(out, zip_source_free);
  zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &err);
  if (za == nullptr) {
    std::string text = error_text(&err);
    zip_error_fini(&err);
    return fail(text);
  }
  zip_error_fini(&err);

  // Once za is open, each failure discards it so that nothing is written; the guard then frees the
  // buffer source.
  auto abandon = [&](std::string text) -> Result<std::string> {
    zip_discard(za);
    return fail(std::move(text));
  };
  for (const auto& entry : entries) {
    // The entry source borrows entry.data without copying; entries must stay alive until
    // zip_close, which does the writing.
    zip_source_t* data = zip_source_buffer(za, entry.data.data(), entry.data.size(), 0);
    if (data == nullptr) return abandon(zip_strerror(za));
    zip_int64_t index = zip_file_add(za, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // When adding fails, the data source is still ours to free; once added, the archive owns it.
      zip_source_free(data);
      return abandon(zip_strerror(za));
    }
    auto i = static_cast<zip_uint64_t>(index);
    // Deflate with flags 0 uses libzip's default level; together with the fixed date set next, no
    // entry records the time of building.
    if (zip_set_file_compression(za, i, ZIP_CM_DEFLATE, 0) != 0) return abandon(zip_strerror(za));
    // MS-DOS time 0, date 0x0021: 1980-01-01 00:00:00.
    if (zip_file_set_dostime(za, i, 0, 0x0021, 0) != 0) return abandon(zip_strerror(za));
  }
  // zip_close writes the whole archive into out; when it fails, za stays open and must be
  // discarded.
  if (zip_close(za) != 0) {
    std::string text = zip_strerror(za);
    zip_discard(za);
    return fail(text);
  }

  // The kept source is opened again and the finished bytes read back in 64 KiB chunks.
  if (zip_source_open(out) != 0) return fail(error_text(zip_source_error(out)));
  std::string bytes;
  char buf[1 << 16];
  for (;;) {
    zip_int64_t n = zip_source_read(out, buf, sizeof buf);
    if (n < 0) {
      std::string text = error_text(zip_source_error(out));
      zip_source_close(out);
      return fail(text);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  zip_source_close(out);
  return bytes;
}

}  // namespace lintora::inline docx
