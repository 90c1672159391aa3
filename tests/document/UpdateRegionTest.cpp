// UpdateRegion against a plain model of what it stands for: per 128 x 128
// block of the document, the bounding rectangle of what was added inside it.
// Random rectangles (negative positions, one block, many blocks), regions
// joined into regions, clips; small regions (held in the object) and large
// ones (on the heap), copies and moves between them.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

#include "canvex/UpdateRegion.h"

namespace {

using Model = std::map<std::pair<int, int>, RECT>;  // (block row, block column) -> piece

RECT And(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
long long Area(const RECT& r) { return Empty(r) ? 0 : static_cast<long long>(r.right - r.left) * (r.bottom - r.top); }
int FloorBlock(int v) { return v >> 7; }

void ModelAdd(Model& m, const RECT& r) {
  if (Empty(r)) return;
  for (int by = FloorBlock(r.top); by <= FloorBlock(r.bottom - 1); ++by)
    for (int bx = FloorBlock(r.left); bx <= FloorBlock(r.right - 1); ++bx) {
      const RECT piece = And(r, RECT{bx * 128, by * 128, bx * 128 + 128, by * 128 + 128});
      auto [it, fresh] = m.try_emplace({by, bx}, piece);
      if (!fresh)
        it->second = RECT{std::min(it->second.left, piece.left), std::min(it->second.top, piece.top),
                          std::max(it->second.right, piece.right), std::max(it->second.bottom, piece.bottom)};
    }
}

void ModelClip(Model& m, const RECT& r) {
  for (auto it = m.begin(); it != m.end();) {
    it->second = And(it->second, r);
    it = Empty(it->second) ? m.erase(it) : std::next(it);
  }
}

bool ModelContains(const Model& m, int x, int y) {
  auto it = m.find({FloorBlock(y), FloorBlock(x)});
  if (it == m.end()) return false;
  const RECT& p = it->second;
  return x >= p.left && x < p.right && y >= p.top && y < p.bottom;
}

// Everything the region tells agrees with the model.
void ExpectMatches(const UpdateRegion& region, const Model& model, std::mt19937& rng) {
  ASSERT_EQ(region.BlockCount(), model.size());
  ASSERT_EQ(region.IsEmpty(), model.empty());
  RECT bounds{0, 0, 0, 0};
  long long area = 0;
  for (const auto& [key, p] : model) {
    bounds = area == 0 ? p
                       : RECT{std::min(bounds.left, p.left), std::min(bounds.top, p.top),
                              std::max(bounds.right, p.right), std::max(bounds.bottom, p.bottom)};
    area += Area(p);
  }
  const RECT got = region.Bounds();
  EXPECT_TRUE(got.left == bounds.left && got.top == bounds.top && got.right == bounds.right &&
              got.bottom == bounds.bottom);
  // Points at every piece's corners and inside, and random ones.
  std::uniform_int_distribution<int> coord(-700, 1500);
  for (const auto& [key, p] : model) {
    for (int x : {p.left - 1, p.left, (p.left + p.right) / 2, p.right - 1, p.right})
      for (int y : {p.top - 1, p.top, p.bottom - 1, p.bottom})
        ASSERT_EQ(region.Contains(x, y), ModelContains(model, x, y)) << x << "," << y;
  }
  for (int k = 0; k < 200; ++k) {
    const int x = coord(rng), y = coord(rng);
    ASSERT_EQ(region.Contains(x, y), ModelContains(model, x, y)) << x << "," << y;
  }
  // The rectangles cover exactly the pieces: none overlaps another, each lies
  // inside the pieces of the blocks it crosses, and they add up to the pieces.
  const std::vector<RECT> rects = region.Rects();
  long long covered = 0;
  for (size_t i = 0; i < rects.size(); ++i) {
    const RECT& r = rects[i];
    ASSERT_FALSE(Empty(r));
    covered += Area(r);
    for (size_t j = i + 1; j < rects.size(); ++j) ASSERT_TRUE(Empty(And(r, rects[j]))) << i << " overlaps " << j;
    for (int by = FloorBlock(r.top); by <= FloorBlock(r.bottom - 1); ++by)
      for (int bx = FloorBlock(r.left); bx <= FloorBlock(r.right - 1); ++bx) {
        const RECT cut = And(r, RECT{bx * 128, by * 128, bx * 128 + 128, by * 128 + 128});
        auto it = model.find({by, bx});
        ASSERT_TRUE(it != model.end()) << "a rectangle reaches block " << bx << "," << by;
        ASSERT_EQ(Area(And(cut, it->second)), Area(cut)) << "outside the piece of block " << bx << "," << by;
      }
  }
  EXPECT_EQ(covered, area);
}

RECT RandomRect(std::mt19937& rng) {
  std::uniform_int_distribution<int> kind(0, 9), pos(-600, 1200), small(1, 40), large(100, 900);
  const int x = pos(rng), y = pos(rng);
  const int k = kind(rng);
  if (k == 0) return RECT{x, y, x - 3, y + 5};  // empty
  if (k < 6) return RECT{x, y, x + small(rng), y + small(rng)};
  return RECT{x, y, x + large(rng), y + large(rng)};
}

TEST(UpdateRegion, AgreesWithThePerBlockModelThroughAddsJoinsAndClips) {
  std::mt19937 rng(2023);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    UpdateRegion region;
    Model model;
    std::uniform_int_distribution<int> op(0, 9), count(1, 4);
    for (int step = 0; step < 12; ++step) {
      const int o = op(rng);
      if (o < 6) {
        const RECT r = RandomRect(rng);
        region.Add(r);
        ModelAdd(model, r);
      } else if (o < 9) {
        UpdateRegion other;
        const int n = count(rng);
        for (int k = 0; k < n; ++k) {
          const RECT r = RandomRect(rng);
          other.Add(r);
          ModelAdd(model, r);
        }
        region.Add(other);
      } else {
        const RECT r = RandomRect(rng);
        region.Clip(r);
        ModelClip(model, r);
      }
      ExpectMatches(region, model, rng);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(UpdateRegion, CopiesAndMovesKeepThePiecesAndEmptyTheSource) {
  std::mt19937 rng(9);
  // One block (held in the object) and many (on the heap).
  for (const RECT& r : {RECT{10, 20, 30, 40}, RECT{-300, -200, 700, 500}}) {
    Model model;
    ModelAdd(model, r);
    UpdateRegion a(r);
    UpdateRegion copy(a);
    ExpectMatches(copy, model, rng);
    UpdateRegion assigned;
    assigned.Add(RECT{5000, 5000, 5001, 5001});
    assigned = a;
    ExpectMatches(assigned, model, rng);
    UpdateRegion moved(std::move(a));
    ExpectMatches(moved, model, rng);
    ExpectMatches(a, Model{}, rng);  // NOLINT(bugprone-use-after-move): left empty by design
    UpdateRegion target(RECT{0, 0, 1000, 1000});
    target = std::move(moved);
    ExpectMatches(target, model, rng);
    ExpectMatches(moved, Model{}, rng);  // NOLINT(bugprone-use-after-move)
    // Still usable after the move.
    moved.Add(RECT{1, 1, 2, 2});
    Model one;
    ModelAdd(one, RECT{1, 1, 2, 2});
    ExpectMatches(moved, one, rng);
    target.Clear();
    ExpectMatches(target, Model{}, rng);
    target.Add(r);
    ExpectMatches(target, model, rng);
  }
}

}  // namespace
