/*
 * Keeps a file's bytes in private anonymous pages and counts, per page, how many kept ranges touch
 * it. The counts are sized by the first keep or dropUnkept. An import marks its geometry with
 * keepGeometryBytes and then calls dropUnkept; after an upload, dropUploadOnlyBytes lowers the
 * counts again. Both kinds of drop end in giveBack, which releases pages whose count is zero while
 * the address range stays mapped until the destructor.
 */
#include "engine/FileBytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include "engine/Scene.h"

namespace ombrix::engine {
namespace {

std::size_t pageSize() {
  static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

template <class F>
void forEachArray(const Geometry& g, F&& visit) {
  // Keeping and dropping walk this one list with the same extents, so a drop lowers exactly the
  // pages that its keep raised.
  auto one = [&](const auto& array, bool uploadOnly) {
    if (array.refers()) visit(array.data(), array.size() * sizeof(array[0]), uploadOnly);
  };
  one(g.positions, false);
  one(g.normals, false);
  one(g.tangents, true);
  one(g.uv0, true);
  one(g.uv1, true);
  one(g.colors, true);
  one(g.joints0, false);
  one(g.joints1, false);
  one(g.weights0, false);
  one(g.weights1, false);
  one(g.indices, false);
}

}  // namespace

std::shared_ptr<FileBytes> FileBytes::allocate(std::size_t size) {
  const std::size_t page = pageSize();
  // Without this the rounding below could wrap to a tiny mapping.
  if (size > SIZE_MAX - page) return nullptr;
  // Rounded up to whole pages: 5000 bytes with 4096-byte pages map 8192. Zero bytes still map one
  // page, as mmap refuses a length of zero.
  const std::size_t mapped = (size + page - 1) / page * page;
  void* p = ::mmap(nullptr, mapped == 0 ? page : mapped, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  return std::shared_ptr<FileBytes>(
      new FileBytes(static_cast<std::uint8_t*>(p), size, mapped == 0 ? page : mapped));
}

FileBytes::FileBytes(std::uint8_t* data, std::size_t size, std::size_t mapped)
    : data_(data), size_(size), mapped_(mapped) {}

FileBytes::~FileBytes() {
  ::munmap(data_, mapped_);
}

bool FileBytes::holds(const void* first, std::size_t n) const {
  const auto* p = static_cast<const std::uint8_t*>(first);
  // Compared with the room left, since p + n could overflow.
  return p >= data_ && p <= data_ + size_ && n <= static_cast<std::size_t>(data_ + size_ - p);
}

bool FileBytes::pages(const void* p, std::size_t n, std::size_t& first, std::size_t& last) const {
  if (n == 0 || !holds(p, n)) return false;
  const auto offset = static_cast<std::size_t>(static_cast<const std::uint8_t*>(p) - data_);
  first = offset / pageSize();
  // With 4096-byte pages, 4000 bytes at offset 5000 give first 1 and last 3, so pages 1 and 2.
  last = (offset + n + pageSize() - 1) / pageSize();
  return true;
}

void FileBytes::keep(const void* p, std::size_t n) {
  std::size_t first = 0, last = 0;
  if (!pages(p, n, first, last)) return;
  if (keptRanges_.empty()) {
    keptRanges_.assign(mapped_ / pageSize(), 0);
    given_.assign(mapped_ / pageSize(), false);
  }
  for (std::size_t i = first; i < last; ++i) ++keptRanges_[i];
}

void FileBytes::dropUnkept() {
  // When nothing was kept, every count is zero and the whole mapping goes.
  if (keptRanges_.empty()) {
    keptRanges_.assign(mapped_ / pageSize(), 0);
    given_.assign(mapped_ / pageSize(), false);
  }
  giveBack(0, keptRanges_.size());
}

void FileBytes::drop(const void* p, std::size_t n) {
  std::size_t first = 0, last = 0;
  if (!pages(p, n, first, last) || keptRanges_.empty()) return;
  for (std::size_t i = first; i < last; ++i)
    if (keptRanges_[i] > 0) --keptRanges_[i];
  giveBack(first, last);
}

void FileBytes::giveBack(std::size_t firstPage, std::size_t lastPage) {
  // Runs of free pages in one call each: a geometry's dropped arrays usually lie side by side.
  const std::size_t page = pageSize();
  for (std::size_t i = firstPage; i < lastPage;) {
    // A page already given back is skipped, so dropped_ counts it once.
    if (keptRanges_[i] > 0 || given_[i]) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < lastPage && keptRanges_[end] == 0 && !given_[end]) given_[end++] = true;
    ::madvise(data_ + i * page, (end - i) * page, MADV_DONTNEED);
    dropped_ += (end - i) * page;
    i = end;
  }
}

void keepGeometryBytes(FileBytes& bytes, const Model& model) {
  for (const Geometry& g : model.geometries)
    forEachArray(g, [&](const void* p, std::size_t n, bool) { bytes.keep(p, n); });
}

void dropUploadOnlyBytes(FileBytes& bytes, const Geometry& geometry) {
  forEachArray(geometry, [&](const void* p, std::size_t n, bool uploadOnly) {
    if (uploadOnly) bytes.drop(p, n);
  });
}

}  // namespace ombrix::engine
