/*
 * Unpacks BasisLZ data in two stages that share one Etc1sCodebook. readBasisLzGlobal cuts the
 * global data into parts and fills the book from them, each part through its own BitReader.
 * decodeEtc1sSlice then walks a slice block by block, taking an endpoint and a selector index from
 * one bit stream and painting 4 x 4 texels from the two table entries. What is read next depends
 * on the symbols before it, so the order of reads must not change. The previous endpoint, the
 * selector history and the repeat counts start afresh with each slice.
 */
#include "engine/ktx2/Etc1s.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/ktx2/BitReader.h"

namespace ombrix::engine::ktx2 {

// The codebooks as four ready colours per endpoint and sixteen 2-bit selectors per entry.
class Etc1sCodebook {
 public:
  std::vector<std::array<std::uint8_t, 12>> colours;   // RGB of the four selector values
  std::vector<std::array<std::uint8_t, 4>> selectors;  // four rows, x0 in the low bits
  PrefixCode endpointPred, endpointDelta, selector, selectorRun;
  std::uint32_t historySize = 0;
};

namespace {

std::uint32_t u32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

std::string str(std::uint64_t v) {
  return std::to_string(v);
}

// The row is the intensity and the column the selector value, so selector 0 gives the darkest of
// the four colours.
constexpr int kModifiers[8][4] = {{-8, -2, 2, 8},       {-17, -5, 5, 17},    {-29, -9, 9, 29},
                                  {-42, -13, 13, 42},   {-60, -18, 18, 60},  {-80, -24, 24, 80},
                                  {-106, -33, 33, 106}, {-183, -47, 47, 183}};

std::uint8_t clamp255(int v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

Result<void> readEndpoints(std::span<const std::uint8_t> data, std::uint32_t count,
                           Etc1sCodebook& book) {
  BitReader in(data);
  PrefixCode colourModels[3];
  for (auto& m : colourModels) {
    auto code = PrefixCode::read(in);
    if (!code) return Result<void>::failure("endpoint codebook: " + code.error());
    m = std::move(*code);
  }
  auto intensityModel = PrefixCode::read(in);
  if (!intensityModel) return Result<void>::failure("endpoint codebook: " + intensityModel.error());
  const bool grey = in.bits(1) != 0;
  int prevIntensity = 0;
  int prev[3] = {16, 16, 16};
  book.colours.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const int di = intensityModel->decode(in);
    if (di < 0) return Result<void>::failure("endpoint codebook: a bad intensity code");
    // The delta is never negative and wraps modulo 8, so a step down is coded as a large step up:
    // from 6, a delta of 3 gives 9 & 7 = 1 and a delta of 7 gives 5. The colour channels below
    // wrap modulo 32 in the same way, so entries must be decoded in order.
    const int intensity = (prevIntensity + di) & 7;
    prevIntensity = intensity;
    int c[3];
    for (int k = 0; k < (grey ? 1 : 3); ++k) {
      // The channel's previous value picks the code: 0 to 9, 10 to 21, or 22 to 31. This has to
      // happen before prev[k] is overwritten, or the bits would be read with the wrong code.
      const PrefixCode& m = colourModels[prev[k] <= 9 ? 0 : prev[k] <= 21 ? 1 : 2];
      const int d = m.decode(in);
      if (d < 0) return Result<void>::failure("endpoint codebook: a bad colour code");
      c[k] = (prev[k] + d) & 31;
      prev[k] = c[k];
    }
    if (grey) c[1] = c[2] = c[0];
    for (int s = 0; s < 4; ++s) {
      for (int k = 0; k < 3; ++k) {
        // Widens 5 bits to 8 by repeating the top three bits below, so 31 becomes 248 | 7 = 255. A
        // channel of 16 becomes 132, and intensity 7 then gives 132 - 183, clamped to 0, followed
        // by 85, 179 and 255.
        const int base = (c[k] << 3) | (c[k] >> 2);
        book.colours[i][s * 3 + k] = clamp255(base + kModifiers[intensity][s]);
      }
    }
  }
  if (in.overrun()) return Result<void>::failure("endpoint codebook: the data ends early");
  return Result<void>::success();
}

Result<void> readSelectors(std::span<const std::uint8_t> data, std::uint32_t count,
                           Etc1sCodebook& book) {
  BitReader in(data);
  if (in.bits(2) != 0)
    return Result<void>::failure("selector codebook: a kind of codebook that is not supported");
  const bool raw = in.bits(1) != 0;
  book.selectors.resize(count);
  if (raw) {
    for (auto& s : book.selectors)
      for (auto& row : s) row = static_cast<std::uint8_t>(in.bits(8));
  } else {
    auto model = PrefixCode::read(in);
    if (!model) return Result<void>::failure("selector codebook: " + model.error());
    for (std::uint32_t i = 0; i < count; ++i) {
      for (int j = 0; j < 4; ++j) {
        if (i == 0) {
          book.selectors[0][j] = static_cast<std::uint8_t>(in.bits(8));
          continue;
        }
        const int d = model->decode(in);
        if (d < 0 || d > 255) return Result<void>::failure("selector codebook: a bad code");
        // The symbol is XORed with the same row of the entry before, so 0 repeats that row and
        // 0x03 turns 0xE4 into 0xE7. Entry 0 has no predecessor, which is why its rows are stored
        // as plain bytes.
        book.selectors[i][j] = static_cast<std::uint8_t>(d ^ book.selectors[i - 1][j]);
      }
    }
  }
  if (in.overrun()) return Result<void>::failure("selector codebook: the data ends early");
  return Result<void>::success();
}

Result<void> readTables(std::span<const std::uint8_t> data, Etc1sCodebook& book) {
  BitReader in(data);
  // The four codes follow one another in the bit stream in this order, with the history size after
  // them.
  for (PrefixCode* m :
       {&book.endpointPred, &book.endpointDelta, &book.selector, &book.selectorRun}) {
    auto code = PrefixCode::read(in);
    if (!code) return Result<void>::failure("slice codes: " + code.error());
    *m = std::move(*code);
  }
  book.historySize = in.bits(13);
  if (in.overrun()) return Result<void>::failure("slice codes: the data ends early");
  return Result<void>::success();
}

// The approximate move-to-front list of recently used selectors.
class SelectorHistory {
 public:
  // For a size of 8, add() writes slots 4, 5, 6, 7 and then 4 again, while slots 0 to 3 change
  // through use() alone. Slots start as selector 0, which exists in a codebook that is not empty.
  explicit SelectorHistory(std::uint32_t size) : values_(size, 0), rover_(size / 2) {}
  std::uint32_t size() const { return static_cast<std::uint32_t>(values_.size()); }
  std::uint32_t operator[](std::uint32_t i) const { return values_[i]; }
  // Needs a size above 0, because it writes before it tests for the end.
  void add(std::uint32_t v) {
    values_[rover_++] = v;
    if (rover_ == values_.size()) rover_ = size() / 2;
  }
  void use(std::uint32_t i) {
    // Moves an entry halfway to the front with one swap: using 6 exchanges slots 3 and 6. Slot 0
    // is already the front and stays.
    if (i) std::swap(values_[i / 2], values_[i]);
  }

 private:
  std::vector<std::uint32_t> values_;
  std::uint32_t rover_;
};

}  // namespace

Result<BasisLzGlobal> readBasisLzGlobal(std::span<const std::uint8_t> data,
                                        std::uint32_t imageCount) {
  using R = Result<BasisLzGlobal>;
  if (data.size() < 20) return R::failure("BasisLZ global data ends early");
  const std::uint8_t* p = data.data();
  const std::uint32_t endpointCount = p[0] | std::uint32_t{p[1]} << 8;
  const std::uint32_t selectorCount = p[2] | std::uint32_t{p[3]} << 8;
  const std::uint64_t lengths[4] = {u32(p + 4), u32(p + 8), u32(p + 12), u32(p + 16)};
  // Summed in 64 bits so that large lengths cannot wrap. Two images with parts of 100, 200, 50 and
  // 0 bytes need 20 + 40 + 350 = 410. The exact match lets part() below cut its spans without
  // checks of its own.
  const std::uint64_t expected =
      20 + 20ull * imageCount + lengths[0] + lengths[1] + lengths[2] + lengths[3];
  if (expected != data.size())
    return R::failure("BasisLZ global data has " + str(data.size()) +
                      " bytes where its parts need " + str(expected));
  if (endpointCount == 0 || selectorCount == 0)
    return R::failure("BasisLZ global data has an empty codebook");
  if (lengths[3] != 0) return R::failure("BasisLZ global data has extended data for ETC1S");
  BasisLzGlobal g;
  for (std::uint32_t i = 0; i < imageCount; ++i) {
    const std::uint8_t* d = p + 20 + 20 * std::size_t{i};
    g.images.push_back({u32(d), u32(d + 4), u32(d + 8), u32(d + 12), u32(d + 16)});
  }
  auto book = std::make_shared<Etc1sCodebook>();
  std::size_t at = 20 + 20 * std::size_t{imageCount};
  // Hands out the next stretch and moves on, so the three calls below must stay in the order in
  // which the parts are stored.
  auto part = [&](std::uint64_t length) {
    auto s = data.subspan(at, static_cast<std::size_t>(length));
    at += static_cast<std::size_t>(length);
    return s;
  };
  if (auto ok = readEndpoints(part(lengths[0]), endpointCount, *book); !ok)
    return R::failure(ok.error());
  if (auto ok = readSelectors(part(lengths[1]), selectorCount, *book); !ok)
    return R::failure(ok.error());
  if (auto ok = readTables(part(lengths[2]), *book); !ok) return R::failure(ok.error());
  g.codebook = std::move(book);
  return g;
}

Result<void> decodeEtc1sSlice(const Etc1sCodebook& book, std::span<const std::uint8_t> slice,
                              std::uint32_t width, std::uint32_t height, bool alpha,
                              std::span<std::uint8_t> rgba) {
  using R = Result<void>;
  // Symbols 0 to 255 pack four 2-bit predictors, one for each block of a 2 x 2 group; 256 repeats
  // the previous group's.
  constexpr std::uint32_t kRepeatLastPred = 4 * 4 * 4 * 4;
  constexpr std::uint32_t kMinPredRepeat = 3;
  constexpr std::uint32_t kRunThreshold = 3;
  constexpr std::uint32_t kRunTotal = 64;

  const std::uint32_t blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
  const std::uint32_t endpointCount = static_cast<std::uint32_t>(book.colours.size());
  const std::uint32_t selectorCount = static_cast<std::uint32_t>(book.selectors.size());
  // The selector symbols fall into three ranges. With 500 selectors and a history of 64, 0 to 499
  // name a selector, 500 to 563 a history slot, and 564 starts a run.
  const std::uint32_t runSymbol = selectorCount + book.historySize;
  if (book.endpointPred.empty() || book.selector.empty())
    return R::failure("the slice codes are empty");

  BitReader in(slice);
  // Endpoints of the current block row and of the one above, trading places with each row. The
  // zeros make a prediction from above the first row give endpoint 0.
  std::vector<std::uint32_t> preds[2] = {std::vector<std::uint32_t>(blocksX, 0),
                                         std::vector<std::uint32_t>(blocksX, 0)};
  std::vector<std::uint8_t> predBits((blocksX + 1) / 2, 0);
  SelectorHistory history(book.historySize);
  std::uint32_t selectorRun = 0, curPred = 0, prevPredSym = 0, predRepeat = 0, prevEndpoint = 0;

  for (std::uint32_t by = 0; by < blocksY; ++by) {
    const std::uint32_t row = by & 1;
    for (std::uint32_t bx = 0; bx < blocksX; ++bx) {
      // A group's symbol is read at its top left block. The low four bits serve the top row, two
      // per block, and the high four wait in predBits for the row below: 228 (binary 11100100)
      // gives predictors 0 and 1 above, 2 and 3 below.
      if ((bx & 1) == 0) {
        if ((by & 1) == 0) {
          if (predRepeat) {
            --predRepeat;
            curPred = prevPredSym;
          } else {
            const int sym = book.endpointPred.decode(in);
            if (sym < 0 || static_cast<std::uint32_t>(sym) > kRepeatLastPred)
              return R::failure("a bad endpoint prediction code");
            if (static_cast<std::uint32_t>(sym) == kRepeatLastPred) {
              // The group being decoded counts as the first of the repeat, hence the - 1: a stored
              // 0 leaves 2 more groups, 3 in all.
              predRepeat = in.vlc(5) + kMinPredRepeat - 1;
              curPred = prevPredSym;
            } else {
              curPred = static_cast<std::uint32_t>(sym);
              prevPredSym = curPred;
            }
          }
          predBits[bx >> 1] = static_cast<std::uint8_t>(curPred >> 4);
        } else {
          curPred = predBits[bx >> 1];
        }
      }
      const std::uint32_t pred = curPred & 3;
      curPred >>= 2;
      std::uint32_t endpoint = 0;
      if (pred == 0) {
        endpoint = prevEndpoint;
      } else if (pred == 1) {
        endpoint = preds[row ^ 1][bx];
      } else if (pred == 2) {
        if (bx == 0) return R::failure("an endpoint predicted from outside the image");
        endpoint = preds[row ^ 1][bx - 1];
      } else {
        const int delta = book.endpointDelta.decode(in);
        if (delta < 0) return R::failure("a bad endpoint delta code");
        endpoint = static_cast<std::uint32_t>(delta) + prevEndpoint;
        // The sum wraps once around the codebook: with 100 endpoints, 90 plus a delta of 15 gives
        // 5. A delta too large for one wrap is caught by the test below.
        if (endpoint >= endpointCount) endpoint -= endpointCount;
      }
      if (endpoint >= endpointCount)
        return R::failure("endpoint " + str(endpoint) + " is past the codebook's " +
                          str(endpointCount));
      preds[row][bx] = endpoint;
      prevEndpoint = endpoint;

      std::uint32_t selector = 0;
      std::uint32_t sym = 0;
      // A run repeats history slot 0, so its remaining blocks read no selector bits. use(0) moves
      // nothing and nothing is added meanwhile, so the slot keeps its value throughout.
      if (selectorRun > 0) {
        --selectorRun;
        sym = selectorCount;
      } else {
        const int s = book.selector.decode(in);
        if (s < 0) return R::failure("a bad selector code");
        sym = static_cast<std::uint32_t>(s);
        if (sym == runSymbol) {
          const int run = book.selectorRun.decode(in);
          if (run < 0) return R::failure("a bad selector run code");
          // Codes 0 to 62 give runs of 3 to 65 blocks, and 63 switches to a longer count. The
          // current block is the first of the run, so one is taken off at once.
          selectorRun = static_cast<std::uint32_t>(run) == kRunTotal - 1
                            ? in.vlc(8) + kRunThreshold
                            : static_cast<std::uint32_t>(run) + kRunThreshold;
          sym = selectorCount;
          --selectorRun;
        }
      }
      if (sym >= selectorCount) {
        const std::uint32_t index = sym - selectorCount;
        // This also refuses a run when the history is empty, since index 0 is not below size 0.
        if (index >= history.size())
          return R::failure("selector history entry " + str(index) + " is past its " +
                            str(history.size()));
        selector = history[index];
        history.use(index);
      } else {
        selector = sym;
        if (history.size()) history.add(selector);
      }
      if (selector >= selectorCount)
        return R::failure("selector " + str(selector) + " is past the codebook's " +
                          str(selectorCount));

      // The block's texels, cut at the image's right and bottom edges.
      const auto& colours = book.colours[endpoint];
      const auto& rows = book.selectors[selector];
      const std::uint32_t x0 = bx * 4, y0 = by * 4;
      for (std::uint32_t y = 0; y < 4 && y0 + y < height; ++y) {
        std::uint8_t* out = rgba.data() + (std::size_t{y0 + y} * width + x0) * 4;
        for (std::uint32_t x = 0; x < 4 && x0 + x < width; ++x, out += 4) {
          // Texel x takes bits 2x and 2x + 1 of its row, so 0xE4 gives selector values 0, 1, 2, 3
          // from left to right.
          const std::uint32_t s = (rows[y] >> (2 * x)) & 3u;
          if (alpha) {
            // An alpha slice is coded like a colour slice, and its green channel carries the
            // value.
            out[3] = colours[s * 3 + 1];
          } else {
            out[0] = colours[s * 3];
            out[1] = colours[s * 3 + 1];
            out[2] = colours[s * 3 + 2];
          }
        }
      }
    }
    // Once per block row is enough, because the reader supplies zeros past the end and the image
    // size bounds the loops.
    if (in.overrun()) return R::failure("the slice data ends early");
  }
  return R::success();
}

}  // namespace ombrix::engine::ktx2
