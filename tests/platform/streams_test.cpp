// The stream contract every QKIO here keeps: a short read fails with end of
// data and the available count, consumes nothing, and a later exact read works.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

#include "pdfcodecs/platform/file_stream.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"
#include "allocation_hooks.h"

namespace {

const char kText[] = "0123456789";

// Expects a stream holding exactly the ten bytes of kText; every stream type here goes through
// this one function so that all of them keep the same rules.
void ExpectReadContract(QKIO& stream) {
  char buffer[16] = {};
  ASSERT_EQ(stream.Seek(0, 6), 6);
  // At position 6 only four bytes remain, so asking for five must fail. The negative result
  // carries kEndOfData, and its low part holds the four bytes available; the position does not
  // move.
  std::int64_t r = stream.Read(buffer, 5);
  ASSERT_LT(r, 0);
  EXPECT_EQ(QKIOResultCode(r), pdfcodecs::platform::rc::kEndOfData);
  EXPECT_EQ(QKIOResultLow(r), 4u);
  EXPECT_EQ(stream.GetPos(), 6);
  ASSERT_EQ(stream.Read(buffer, 4), 4);
  EXPECT_EQ(std::memcmp(buffer, "6789", 4), 0);
  EXPECT_EQ(stream.GetPos(), 10);
  EXPECT_EQ(stream.GetSize(), 10);
  // A negative position is refused.
  EXPECT_LT(stream.Seek(0, -1), 0);
}

TEST(Streams, MemoryReaderKeepsTheReadContract) {
  QKMemoryReader reader(kText, 10);
  ExpectReadContract(reader);
  // The reader is read-only, so any write is refused.
  EXPECT_LT(reader.Write("x", 1), 0);
  ASSERT_EQ(reader.Seek(0, 50), 50);  // past the end: reads report no bytes
  char c;
  EXPECT_EQ(QKIOResultLow(reader.Read(&c, 1)), 0u);
}

TEST(Streams, SizedMemoryBlockGrowsAndGivesDirectAccess) {
  DSizedMemoryBlock block;
  ASSERT_EQ(block.Create(0, 4), 0);
  ASSERT_EQ(block.Write(kText, 10), 10);
  ExpectReadContract(block);

  // Writing past the end fills the gap with zeros.
  ASSERT_EQ(block.Seek(0, 12), 12);
  ASSERT_EQ(block.Write("x", 1), 1);
  ASSERT_EQ(block.GetSize(), 13);
  // Bytes 10 and 11 were never written; byte 10 is checked as zero.
  EXPECT_EQ(block.GetDataPtr()[10], 0);
  EXPECT_EQ(block.GetDataPtr()[12], 'x');

  std::int64_t result = 0;
  // GetDataAt hands back a pointer into the block's own storage rather than a copy; asking for
  // bytes 12 and 13 of a 13-byte block fails with null and a negative result.
  const std::uint8_t* p = block.GetDataAt(0, 2, 3, &result);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, "234", 3), 0);
  EXPECT_EQ(block.GetDataAt(0, 12, 2, &result), nullptr);
  EXPECT_LT(result, 0);
  EXPECT_GT(block.GetBlockSize(), 0u);

  // SetSize truncates to three bytes, and Collapse keeps that size.
  ASSERT_EQ(block.SetSize(3), 3);
  EXPECT_EQ(block.Collapse(), 0);
  EXPECT_EQ(block.GetSize(), 3);
}

// Appending part of the block to itself must survive the growth that the
// write itself causes.
TEST(Streams, SizedMemoryBlockWritesFromItsOwnBytes) {
  struct Case {
    const char* name;
    std::size_t from, count;
  };
  for (const Case c : {Case{"whole", 0, 200}, Case{"tail", 150, 50}, Case{"head", 0, 1}}) {
    SCOPED_TRACE(c.name);
    DSizedMemoryBlock block;
    ASSERT_EQ(block.Create(0, 16), 0);
    std::vector<std::uint8_t> first(200);
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(i * 7 + 1);
    ASSERT_EQ(block.Write(first.data(), 200), 200);
    // Fill the capacity exactly, so that the next write has to grow it.
    std::vector<std::uint8_t> filler(56, 0xEE);
    // With 200 bytes of data and 56 of filler, the block reaches 256 bytes, the capacity the test
    // aims to fill, so the self-referencing write below must grow it.
    const auto room = static_cast<std::uint32_t>(block.GetSize());
    ASSERT_EQ(block.Write(filler.data(), 256 - room), 256 - room);
    // The expected bytes are copied out before the write, since the write may move the storage
    // that its own source pointer refers to.
    std::vector<std::uint8_t> expected(block.GetDataPtr(), block.GetDataPtr() + block.GetSize());
    expected.insert(expected.end(), first.begin() + c.from, first.begin() + c.from + c.count);
    ASSERT_EQ(block.Write(block.GetDataPtr() + c.from, static_cast<std::uint32_t>(c.count)),
              static_cast<std::int64_t>(c.count));
    EXPECT_EQ(std::vector<std::uint8_t>(block.GetDataPtr(), block.GetDataPtr() + block.GetSize()), expected);
  }
  // Overlapping source and target inside the block.
  DSizedMemoryBlock block;
  ASSERT_EQ(block.Create(0, 0), 0);
  ASSERT_EQ(block.Write(kText, 10), 10);
  ASSERT_EQ(block.Seek(0, 2), 2);
  // The write is at position 2, from offset 0, for six bytes. The result reads as if all six
  // source bytes were taken before any were overwritten: 01, then 012345, then 89.
  ASSERT_EQ(block.Write(block.GetDataPtr(), 6), 6);
  EXPECT_EQ(std::memcmp(block.GetDataPtr(), "0101234589", 10), 0);
}

TEST(Streams, SizedMemoryBlockReportsOutOfMemory) {
  DSizedMemoryBlock block;
  ASSERT_EQ(block.Create(0, 0), 0);
  // The next allocation, the one this write needs to grow the empty block, fails, and the size
  // must stay zero.
  mk_testing::FailNthAllocation(1);
  std::int64_t r = block.Write(kText, 10);
  EXPECT_EQ(QKIOResultCode(r), pdfcodecs::platform::rc::kOutOfMemory);
  EXPECT_EQ(block.GetSize(), 0);
}

TEST(Streams, FileStreamReadsWritesAndTruncates) {
  // The process id keeps concurrent test runs from sharing the file.
  auto path = std::filesystem::temp_directory_path() / ("qkfile-" + std::to_string(::getpid()));
  {
    QKFileStream out;
    ASSERT_EQ(out.Open(path.c_str(), QKFileStream::Mode::kCreate), 0);
    ASSERT_EQ(out.Write(kText, 10), 10);
  }
  QKFileStream in;
  ASSERT_EQ(in.Open(path.c_str(), QKFileStream::Mode::kRead), 0);
  ExpectReadContract(in);
  in.Close();

  QKFileStream rw;
  ASSERT_EQ(rw.Open(path.c_str(), QKFileStream::Mode::kReadWrite), 0);
  // SetSize on a file truncates it, here from ten bytes to four.
  ASSERT_EQ(rw.SetSize(4), 4);
  EXPECT_EQ(rw.GetSize(), 4);
  rw.Close();
  std::filesystem::remove(path);

  QKFileStream missing;
  EXPECT_LT(missing.Open("/nonexistent/dir/file", QKFileStream::Mode::kRead), 0);
  // A stream that never opened refuses even a zero-byte read.
  EXPECT_LT(missing.Read(nullptr, 0), 0);
}

TEST(Streams, FileStreamOverAPipeOnlyWritesForward) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  QKFileStream reader, writer;  // the writer goes first, while the pipe is open
  ASSERT_EQ(reader.Attach(fds[0], false), 0);
  ASSERT_EQ(writer.Attach(fds[1], true), 0);
  EXPECT_FALSE(writer.IsSeekable());
  ASSERT_EQ(writer.Write("abc", 3), 3);
  EXPECT_EQ(writer.Seek(0, 3), 3);  // staying put is allowed
  // A pipe cannot move back, so seeking to 0 after three bytes fails.
  EXPECT_LT(writer.Seek(0, 0), 0);
  ASSERT_EQ(writer.Flush(), 0);
  char buffer[4] = {};
  // The read end refuses Read with kNotSupported; the raw read then shows that Flush delivered the
  // bytes to the pipe.
  EXPECT_EQ(QKIOResultCode(reader.Read(buffer, 3)), pdfcodecs::platform::rc::kNotSupported);
  ASSERT_EQ(::read(fds[0], buffer, 3), 3);
  EXPECT_STREQ(buffer, "abc");
  ::close(fds[0]);
}

TEST(Streams, DestroysThroughTheBaseClass) {
  const auto before = mk_testing::LiveBlocks();
  QKIO* stream = new DSizedMemoryBlock;
  static_cast<DSizedMemoryBlock*>(stream)->Create(0, 100);
  // Deleting through the base pointer must free the block's storage too, which only works when the
  // base has a virtual destructor, so the live count returns to its starting value.
  delete stream;
  EXPECT_EQ(mk_testing::LiveBlocks(), before);
}

}  // namespace

namespace {

// The file stream's cache and write buffer must be invisible: a mix of small
// and large reads, writes and seeks gives the same bytes as plain memory.
TEST(Streams, FileStreamBufferingIsInvisible) {
  auto path = std::filesystem::temp_directory_path() / ("qkbuf-" + std::to_string(::getpid()));
  QKFileStream file;
  ASSERT_EQ(file.Open(path.c_str(), QKFileStream::Mode::kReadWrite), 0);
  DSizedMemoryBlock model;
  ASSERT_EQ(model.Create(0, 0), 0);

  std::vector<std::uint8_t> chunk(300000);
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::uint8_t>(i * 7);
  struct Step {
    std::int64_t seek;  // -1: stay
    std::uint32_t write, read;
  };
  // Writes take chunk bytes from offset seek + 1, so a step with seek -1 writes from the start of
  // chunk. Sizes sit around 65536 so that reads and writes cross that mark. The write of 131072
  // bytes at 70005 leaves 201077 bytes, which the last step reads in full.
  const Step steps[] = {{-1, 1, 0}, {-1, 3, 0}, {-1, 70000, 0}, {10, 0, 5}, {-1, 2, 0}, {0, 0, 70010},
                        {5, 0, 1},  {-1, 0, 1}, {65530, 0, 20}, {-1, 100, 0}, {0, 0, 65650}, {70005, 131072, 0},
                        {0, 0, 201077}};
  for (const auto& step : steps) {
    if (step.seek >= 0) {
      ASSERT_EQ(file.Seek(0, step.seek), model.Seek(0, step.seek));
    }
    if (step.write) {
      ASSERT_EQ(file.Write(chunk.data() + step.seek + 1, step.write), model.Write(chunk.data() + step.seek + 1, step.write));
    }
    if (step.read) {
      std::vector<std::uint8_t> a(step.read), b(step.read);
      ASSERT_EQ(file.Read(a.data(), step.read), model.Read(b.data(), step.read));
      EXPECT_EQ(a, b);
    }
    // Size and position must match the model after every step, not only the bytes read.
    ASSERT_EQ(file.GetSize(), model.GetSize());
    ASSERT_EQ(file.GetPos(), model.GetPos());
  }
  char c;
  // The last step read to the end, so one more byte hits end of data.
  EXPECT_EQ(QKIOResultCode(file.Read(&c, 1)), pdfcodecs::platform::rc::kEndOfData);
  EXPECT_EQ(file.Flush(), 0);
  file.Close();
  // After Close the file on disk has the model's length, so nothing is left behind in the write
  // buffer.
  EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(path)), model.GetSize());
  std::filesystem::remove(path);
}

}  // namespace
