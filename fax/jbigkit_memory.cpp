/*
 * Every JBIG-KIT block sits behind a BlockHeader, and blocks made while an owner is set on this
 * thread go on that owner's circular doubly linked list, which has a sentinel head.
 * pdfc_jbig_malloc checks the owner's budget, allocates header plus payload, links the block and
 * returns the address just past the header. Realloc unlinks, resizes and relinks, and free unlinks
 * through the owner recorded in the header. Under an owner, a failure calls Escape instead of
 * returning null, so the library never gets a failed allocation there.
 */
#include "fax/jbigkit_memory.h"

#include <cstdlib>
#include <new>

#include "pdfcodecs/platform/memory.h"

namespace pdfcodecs::fax::jbigkit {

// Sits before every block; 32 bytes keep the block 16-byte aligned.
struct alignas(16) BlockHeader {
  BlockHeader* prev;
  BlockHeader* next;
  std::size_t size;
  Blocks* owner;  // null for blocks made outside any decoder (the encoder)
};

namespace {
thread_local Blocks* t_owner = nullptr;

BlockHeader* HeaderOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }
}  // namespace

// The head is a sentinel that points to itself and has size 0, so an empty list is head_->next ==
// head_ and Link and Unlink need no null checks.
Blocks::Blocks() : head_(static_cast<BlockHeader*>(MKallocI(sizeof(BlockHeader), 255))) {
  if (head_) *head_ = BlockHeader{head_, head_, 0, this};
}

Blocks::~Blocks() {
  if (!head_) return;
  // These are the blocks the library never freed; unlinking each one first keeps bytes_ in step.
  while (head_->next != head_) {
    BlockHeader* h = head_->next;
    Unlink(h);
    MKfree(h);
  }
  MKfree(head_);
}

void Blocks::Link(BlockHeader* h) {
  h->owner = this;
  h->prev = head_;
  h->next = head_->next;
  head_->next->prev = h;
  head_->next = h;
  bytes_ += h->size;
}

void Blocks::Unlink(BlockHeader* h) {
  h->prev->next = h->next;
  h->next->prev = h->prev;
  bytes_ -= h->size;
}

void Blocks::Escape() {
  // With no guard armed there is nowhere to jump back to, so the process aborts.
  if (escape) std::longjmp(*escape, 1);
  std::abort();
}

Owner::Owner(Blocks& blocks) : previous_(t_owner) { t_owner = &blocks; }
Owner::~Owner() { t_owner = previous_; }

}  // namespace pdfcodecs::fax::jbigkit

using pdfcodecs::fax::jbigkit::BlockHeader;

extern "C" void* pdfc_jbig_malloc(std::size_t size) {
  pdfcodecs::fax::jbigkit::Blocks* owner = pdfcodecs::fax::jbigkit::t_owner;
  // The budget is checked before allocating. For example, with a budget of 100 and bytes_ at 90, a
  // size of 20 fails Fits (90 > 100 - 20) and escapes.
  if (owner && !owner->Fits(size)) owner->Escape();
  auto* h = size <= SIZE_MAX - sizeof(BlockHeader)
                ? static_cast<BlockHeader*>(MKallocI(sizeof(BlockHeader) + size, 255))
                : nullptr;
  if (!h) {
    if (owner) owner->Escape();
    return nullptr;
  }
  h->size = size;
  // Stays null when no owner is set, so realloc and free skip the list bookkeeping for this block.
  h->owner = nullptr;
  if (owner) owner->Link(h);
  return h + 1;
}

extern "C" void* pdfc_jbig_realloc(void* block, std::size_t size) {
  if (!block) return pdfc_jbig_malloc(size);
  BlockHeader* h = pdfcodecs::fax::jbigkit::HeaderOf(block);
  pdfcodecs::fax::jbigkit::Blocks* owner = h->owner;
  if (owner) {
    // Only growth is checked, and only by the difference in size. The block is unlinked before
    // MKreallocI because the header may move.
    if (size > h->size && !owner->Fits(size - h->size)) owner->Escape();
    owner->Unlink(h);
  }
  auto* moved = size <= SIZE_MAX - sizeof(BlockHeader)
                    ? static_cast<BlockHeader*>(MKreallocI(h, sizeof(BlockHeader) + size, 255))
                    : nullptr;
  if (!moved) {
    if (owner) {
      owner->Link(h);  // the old block stays valid and owned
      owner->Escape();
    }
    return nullptr;
  }
  moved->size = size;
  if (owner) owner->Link(moved);
  return moved + 1;
}

extern "C" void pdfc_jbig_free(void* block) {
  if (!block) return;
  BlockHeader* h = pdfcodecs::fax::jbigkit::HeaderOf(block);
  if (h->owner) h->owner->Unlink(h);
  MKfree(h);
}

extern "C" void pdfc_jbig_abort(void) {
  if (pdfcodecs::fax::jbigkit::t_owner) pdfcodecs::fax::jbigkit::t_owner->Escape();
  std::abort();
}
