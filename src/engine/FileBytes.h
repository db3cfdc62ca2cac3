// FileBytes: a model file's bytes, read into memory of their own (never a mapping of the file:
// a file rewritten in place under a mapping faults on the next read), whose pages can be given
// back piecewise. The import marks the ranges its geometry still refers to; every other page
// (images' encoded bytes, the JSON, arrays it converted) goes at once, and a range no longer read
// once its copy is on the GPU goes when no other kept range shares its pages. A page given back
// reads as zeros afterwards: a stray read is wrong data, never a fault.
//
// Single-threaded: the import marks and gives back on its worker, the upload later on the
// interface thread, once the model has been handed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ombrix::engine {

struct Geometry;
struct Model;

class FileBytes {
 public:
  // Null when the memory cannot be had.
  static std::shared_ptr<FileBytes> allocate(std::size_t size);
  ~FileBytes();
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  std::span<std::uint8_t> writable() { return {data_, size_}; }
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  bool holds(const void* first, std::size_t n) const;

  // Ranges outside the bytes are ignored. A range kept twice must be dropped twice.
  void keep(const void* first, std::size_t n);
  void dropUnkept();
  void drop(const void* first, std::size_t n);
  std::uint64_t droppedBytes() const { return dropped_; }

 private:
  FileBytes(std::uint8_t* data, std::size_t size, std::size_t mapped);
  // The pages [first, last) that overlap [p, p + n), clamped to the bytes.
  bool pages(const void* p, std::size_t n, std::size_t& first, std::size_t& last) const;
  void giveBack(std::size_t firstPage, std::size_t lastPage);

  std::uint8_t* data_;
  std::size_t size_;
  std::size_t mapped_;
  std::vector<std::uint32_t> keptRanges_;  // per page: kept ranges touching it
  std::vector<bool> given_;                // per page: given back
  std::uint64_t dropped_ = 0;
};

// Marks every array of the model's geometry that lies in `bytes` as kept.
void keepGeometryBytes(FileBytes& bytes, const Model& model);
// Drops the arrays of `geometry` that only its upload reads (tangents, texture coordinates,
// colours); positions, normals, indices, joints and weights stay for picking, the normals
// overlay and the skeleton.
void dropUploadOnlyBytes(FileBytes& bytes, const Geometry& geometry);

}  // namespace ombrix::engine
