// DHT and DQT parsing, templates over the sink that takes each table. Every
// table that fits is handed on; 0x42052711 when the segment ends inside a
// table or a table header is invalid (the tables before it still count).
#pragma once

#include <cstdint>

#include "jpeg/jfif/jfif_engine.h"
#include "jpeg/jfif/jfif_tables.h"
#include "pdfcodecs/result_codes.h"

namespace pdfcodecs::jfif {

template <typename Sink>
QKRESULT ParseHuffmanTables(const MkVector<std::uint8_t>& data, Sink&& sink) {
  std::size_t at = 0;
  while (at < data.size()) {
    if (data.size() - at < 17) return rc::kJfifTablesShort;
    const std::uint8_t class_id = data[at];
    HuffmanSpec definition{};
    std::uint32_t total = 0;
    for (int i = 0; i < 16; ++i) total += definition.counts[i] = data[at + 1 + i];
    if ((class_id >> 4) > 1 || total > 256 || total > data.size() - at - 17) return rc::kJfifTablesShort;
    for (std::uint32_t i = 0; i < total; ++i) definition.values[i] = data[at + 17 + i];
    definition.total = total;
    sink(class_id >> 4, class_id & 15u, definition);
    at += 17 + total;
  }
  return rc::kDone;
}

template <typename Sink>
QKRESULT ParseQuantTables(const MkVector<std::uint8_t>& data, Sink&& sink) {
  std::size_t at = 0;
  while (at < data.size()) {
    const std::uint8_t precision_id = data[at];
    const std::size_t size = (precision_id >> 4) == 0 ? 64 : 128;
    if ((precision_id >> 4) > 1 || data.size() - at - 1 < size) return rc::kJfifTablesShort;
    std::uint16_t natural[64];
    for (int i = 0; i < 64; ++i)
      natural[kNaturalOrder[i]] = size == 64 ? data[at + 1 + i]
                                             : static_cast<std::uint16_t>(data[at + 1 + 2 * i] << 8 | data[at + 2 + 2 * i]);
    sink(precision_id & 15u, natural);
    at += 1 + size;
  }
  return rc::kDone;
}

}  // namespace pdfcodecs::jfif
