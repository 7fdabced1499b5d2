// JBIG-KIT's memory, redirected. The build renames the library's malloc,
// realloc, free and abort calls to the pdfc_jbig_* functions below (see
// jbigkit.cmake), so that every block comes from MKallocI. JBIG-KIT has no
// per-decoder allocator, so the owner of a new block is found through a
// thread-local pointer that each decoder sets around its calls: two
// decoders on two threads never see each other's blocks or limits.
//
// JBIG-KIT aborts the process when an allocation fails. Inside a guarded
// call a failed allocation, one beyond the owner's budget, or an abort
// instead jumps back to the guard, which reports it; the library's state is
// then not touched again and the owner frees its blocks from its own list.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>

namespace pdfcodecs::fax::jbigkit {

struct BlockHeader;

// The blocks of one decoder.
class Blocks {
 public:
  Blocks();
  ~Blocks();  // frees every block still held
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;

  bool Ready() const { return head_ != nullptr; }  // false when even the list head could not be had
  void SetBudget(std::uint64_t bytes) { budget_ = bytes; }
  std::uint64_t Bytes() const { return bytes_; }

  // Internal to the hooks.
  void Link(BlockHeader* h);
  void Unlink(BlockHeader* h);
  bool Fits(std::uint64_t more) const { return more <= budget_ && bytes_ <= budget_ - more; }
  [[noreturn]] void Escape();
  std::jmp_buf* escape = nullptr;

 private:
  BlockHeader* head_;
  std::uint64_t bytes_ = 0;
  std::uint64_t budget_ = UINT64_MAX;
};

// Makes `blocks` the owner of JBIG-KIT's allocations on this thread for the
// scope's length.
class Owner {
 public:
  explicit Owner(Blocks& blocks);
  ~Owner();
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;

 private:
  Blocks* previous_;
};

}  // namespace pdfcodecs::fax::jbigkit

extern "C" {
void* pdfc_jbig_malloc(std::size_t size);
void* pdfc_jbig_realloc(void* block, std::size_t size);
void pdfc_jbig_free(void* block);
[[noreturn]] void pdfc_jbig_abort(void);
}
