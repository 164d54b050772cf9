/*
 * Cuts an animated GIF into separate one-frame GIF streams by walking its blocks, without decoding
 * any pixels. Reader recognises the block at an offset, works out its length and steps over it
 * while keeping the offset within the data. SplitGif runs through the stream twice: first to count
 * the graphic blocks, then, if there are at least two, to copy each with the shared header and
 * colour table into a GifFrame. GifFrameDurationMs turns a frame's stored delay into a playing
 * time.
 */
#include "platform/ui/controls/gif_frames.h"

namespace ui {

namespace {

// Offsets and sizes of the GIF89a layout.
constexpr size_t kHeaderSize = 6;               // "GIF89a"
constexpr size_t kScreenDescriptorSize = 7;     // width, height, packed, background, aspect
constexpr size_t kFirstBlock = kHeaderSize + kScreenDescriptorSize;
constexpr uint8_t kExtension = 0x21;
constexpr uint8_t kApplicationLabel = 0xFF;
constexpr uint8_t kCommentLabel = 0xFE;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kPlainTextLabel = 0x01;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;

enum class Kind { kApplication, kComment, kGraphicControl, kPlainText, kImage, kTrailer, kUnknown };

// Reads a GIF in place; the span doesn't own its bytes, so the data must outlive the reader.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> data) : data_(data) {}

  // Reads past the end give 0, so fields can be fetched before the block is known to be complete;
  // Skip rejects a truncated block afterwards.
  uint8_t At(size_t offset) const { return offset < data_.size() ? data_[offset] : 0; }
  // GIF stores words with the low byte first: 0x2C 0x01 reads as 300.
  uint16_t Word(size_t offset) const { return static_cast<uint16_t>(At(offset) | (At(offset + 1) << 8)); }
  size_t size() const { return data_.size(); }

  Kind KindAt(size_t pos) const {
    if (pos >= data_.size()) return Kind::kUnknown;
    if (data_[pos] == kImageSeparator) return Kind::kImage;
    if (data_[pos] == kTrailer) return Kind::kTrailer;
    // A lone extension byte at the very end has no label to read and counts as unknown.
    if (data_[pos] != kExtension || pos + 1 >= data_.size()) return Kind::kUnknown;
    switch (data_[pos + 1]) {
      case kApplicationLabel: return Kind::kApplication;
      case kCommentLabel: return Kind::kComment;
      case kGraphicControlLabel: return Kind::kGraphicControl;
      case kPlainTextLabel: return Kind::kPlainText;
      default: return Kind::kUnknown;
    }
  }

  // The length of a chain of data sub-blocks with its terminator; 0 when it is empty or runs
  // past the data.
  long SubBlocks(size_t pos) const {
    long length = 0;
    while (true) {
      if (pos >= data_.size()) return 0;
      const uint8_t size = data_[pos];
      // Each sub-block is a size byte and that many data bytes, and a zero size ends the chain: 02
      // AA BB 00 has length 3 + 1 = 4.
      length += size + 1;
      pos += size + 1;
      if (size == 0) break;
    }
    return length <= 1 ? 0 : length;
  }

  // The length of the block at pos, 0 when its sub-blocks are broken, -1 when unrecognised.
  long BlockLength(size_t pos) const {
    auto with_chain = [&](long fixed) -> long {
      // When fixed already leads past the data, SubBlocks finds pos out of range and returns 0, so
      // the whole block counts as broken.
      const long chain = SubBlocks(pos + fixed);
      return chain <= 0 ? 0 : fixed + chain;
    };
    switch (KindAt(pos)) {
      case Kind::kApplication: return with_chain(14);
      case Kind::kComment: return with_chain(2);
      case Kind::kGraphicControl: return 8;
      case Kind::kPlainText: return with_chain(15);
      case Kind::kImage: {
        const uint8_t packed = At(pos + 9);
        // The low three bits give the table size as a power of two: 0x82 means 1 << 3 = 8 colours
        // of 3 bytes, 24 bytes in all. The image's fixed part is then 10 + 24 + 1 = 35 bytes, the
        // last being the code size ahead of the sub-blocks.
        const long local_table = (packed & 0x80) != 0 ? 3L * (1L << ((packed & 0x07) + 1)) : 0;
        return with_chain(10 + local_table + 1);
      }
      case Kind::kTrailer: return 1;
      default: return -1;
    }
  }

  bool Skip(size_t& pos) const {
    const long length = BlockLength(pos);
    // A graphic control block reports 8 bytes without looking at the data, so the end must be
    // checked here. The test for length <= 0 comes first because -1 would turn into a huge size_t.
    // On failure pos stays put.
    if (length <= 0 || pos + static_cast<size_t>(length) > data_.size()) return false;
    pos += static_cast<size_t>(length);
    return true;
  }

  // Skips one graphic block (with what precedes it); false when none is left.
  bool SkipGraphicBlock(size_t& pos) const {
    while (true) {
      switch (KindAt(pos)) {
        case Kind::kApplication:
        case Kind::kComment:
          if (!Skip(pos)) return false;
          continue;
        case Kind::kPlainText:
        case Kind::kImage:
          return Skip(pos);
        case Kind::kGraphicControl:
          if (!Skip(pos)) return false;
          while (true) {
            const Kind kind = KindAt(pos);
            if (!Skip(pos)) return false;
            if (kind == Kind::kPlainText || kind == Kind::kImage) return true;
          }
        default:
          return false;
      }
    }
  }

  // Needs from <= to <= size(), which subspan doesn't check. SplitGif keeps to this by testing
  // first against the size and moving pos through Skip alone.
  std::span<const uint8_t> Slice(size_t from, size_t to) const { return data_.subspan(from, to - from); }

 private:
  std::span<const uint8_t> data_;
};

}  // namespace

std::optional<GifStream> SplitGif(std::span<const uint8_t> data) {
  if (data.size() < kFirstBlock || data[0] != 'G' || data[1] != 'I' || data[2] != 'F') return std::nullopt;
  const Reader reader(data);
  GifStream stream;
  stream.width = reader.Word(6);
  stream.height = reader.Word(8);
  const uint8_t packed = reader.At(10);
  // Same size formula as for a local table: a packed byte of 0xF7 gives 3 * 256 = 768 bytes.
  stream.global_color_table_size = (packed & 0x80) != 0 ? 3u * (1u << ((packed & 0x07) + 1)) : 0;
  const size_t first = kFirstBlock + stream.global_color_table_size;
  if (first > data.size()) return std::nullopt;

  for (size_t pos = first; reader.SkipGraphicBlock(pos);) ++stream.graphic_blocks;
  if (stream.graphic_blocks == 0) return std::nullopt;
  // A still picture returns with frames empty, so the caller has to play the source data itself.
  if (stream.graphic_blocks == 1) return stream;

  size_t pos = first;
  while (true) {
    // Application and comment blocks ahead of a frame are left out of its data.
    while (reader.KindAt(pos) == Kind::kApplication || reader.KindAt(pos) == Kind::kComment) {
      if (!reader.Skip(pos)) return stream;
    }
    const Kind kind = reader.KindAt(pos);
    if (kind != Kind::kGraphicControl && kind != Kind::kImage && kind != Kind::kPlainText) return stream;
    GifFrame frame;
    frame.delay = kGifNoDelay;
    const size_t collected_from = pos;
    if (kind == Kind::kGraphicControl) {
      frame.delay = reader.Word(pos + 4);
      // The disposal method sits in bits 2 to 4: 0x09 >> 2 is 2, and the mask keeps 2.
      frame.disposal = (reader.At(pos + 3) >> 2) & 7u;
    }
    while (true) {
      const Kind block = reader.KindAt(pos);
      if (block == Kind::kImage) {
        // The position and size must be read before Skip below moves pos off the image block.
        frame.left = reader.Word(pos + 1);
        frame.top = reader.Word(pos + 3);
        frame.width = reader.Word(pos + 5);
        frame.height = reader.Word(pos + 7);
      }
      // Returning here drops the frame under construction, since it joins stream.frames only once
      // its graphic block has been passed completely.
      if (block == Kind::kTrailer || block == Kind::kUnknown || !reader.Skip(pos)) return stream;
      if (block == Kind::kImage || block == Kind::kPlainText) break;
    }
    const auto head = reader.Slice(0, first);
    const auto body = reader.Slice(collected_from, pos);
    frame.data.assign(head.begin(), head.end());
    frame.data.insert(frame.data.end(), body.begin(), body.end());
    frame.data.push_back(kTrailer);
    stream.frames.push_back(std::move(frame));
  }
}

uint32_t GifFrameDurationMs(const GifFrame& frame) {
  // A delay of 4 plays for 100 ms, a delay of 5 for 50 ms.
  if (frame.delay == kGifNoDelay || frame.delay < 5) return 100;
  return frame.delay * 10;
}

}  // namespace ui
