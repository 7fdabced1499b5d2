/*
 * Keeps a process-wide registry, keyed by facility number, that holds a name and a list of
 * code-to-text pairs for each facility; one mutex guards it. Registering copies the caller's
 * descriptions, turning null texts into empty strings, and replaces any earlier entry for that
 * number. Queries look up the facility and copy the matching text into the caller's buffer,
 * truncated to fit and NUL-terminated.
 */
#include "pdfcodecs/platform/facility.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {
struct Facility {
  std::string name;
  std::vector<std::pair<QKRESULT, std::string>> texts;
};

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
// Function-local so that libraries registering from their load-time
// constructors never see it unconstructed.
std::map<std::uint32_t, Facility>& Registry() {
  // The map is allocated once and never destroyed, so it stays usable however late a caller
  // arrives.
  static auto* registry = new std::map<std::uint32_t, Facility>();
  return *registry;
}

// Copies at most capacity - 1 bytes and then terminates them. With zero capacity nothing is
// written, but success is still reported.
bool CopyOut(const std::string& text, char* buffer, std::size_t capacity) {
  if (capacity > 0) {
    std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    text.copy(buffer, n);
    buffer[n] = '\0';
  }
  return true;
}
}  // namespace

QKRESULT RegisterFacilityErrorInfo(std::uint32_t facility, const FacilityErrorInfo* descriptions,
                                   std::uint32_t count, const char* name) {
  // Numbers above 255 are rejected. A zero count may come with null descriptions.
  if (facility > 0xFF || (count > 0 && !descriptions)) return pdfcodecs::platform::rc::kInvalidArgument;
  Facility entry;
  entry.name = name ? name : "";
  for (std::uint32_t i = 0; i < count; ++i)
    entry.texts.emplace_back(descriptions[i].code, descriptions[i].text ? descriptions[i].text : "");
  // The entry is copied before the lock is taken, so only the map update happens under it.
  std::lock_guard<std::mutex> hold(RegistryLock());
  Registry()[facility] = std::move(entry);
  return 0;
}

QKRESULT UnRegisterFacilityErrorInfo(std::uint32_t facility) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  Registry().erase(facility);
  return 0;
}

bool QueryFacilityName(std::uint32_t facility, char* buffer, std::size_t capacity) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  auto it = Registry().find(facility);
  return it != Registry().end() && CopyOut(it->second.name, buffer, capacity);
}

bool QueryFacilityErrorText(QKRESULT code, char* buffer, std::size_t capacity) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  auto it = Registry().find(QKResultFacility(code));
  if (it == Registry().end()) return false;
  // Linear scan; when codes repeat, the first registered text wins.
  for (const auto& [known, text] : it->second.texts)
    if (known == code) return CopyOut(text, buffer, capacity);
  return false;
}
