// Randomized sequences over a document with hidden, clipped and masked
// layers: each undo must give back, byte for byte, the canvas, the tree (with
// every layer's pixels) and the picked layer as they were before the step,
// and each redo what the step left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "HistTestUtil.h"
#include "HistoryModel.h"

using namespace histmodel;

namespace {

std::string Picked(const std::shared_ptr<ImgFile>& f) {
  const std::shared_ptr<IImgLayer> l = f->GetSelectLayer().lock();
  return l ? "picked " + std::to_string(f->GetLayerIndex(l)) + "\n" : "picked none\n";
}

// The model's start, with a hidden layer at the bottom of the root, a layer
// clipped to "top" and a painted alpha-mask layer over the group's "a".
std::shared_ptr<ImgFile> StartWithFlags() {
  std::shared_ptr<ImgFile> f = StartDocument(Runner{});
  auto add = [&f](const char* name, int index, RECT rect) {
    auto l = doctest_util::NewLayer(f, name, rect);
    f->AddLayer(std::static_pointer_cast<IImgLayer>(l), index);
    return l;
  };
  // bg 0, g's marker 1, a 2, b 3, g 4, top 5.
  auto hidden = add("hidden", 0, RECT{0, 0, 200, 140});
  const TskPixel32 blue = tskPixel32(20, 20, 240, 255);
  hidden->RectFillColor(10, 10, 150, 100, &blue);
  hidden->SetVisible(false);
  auto mask = add("mask", 4, RECT{0, 0, 200, 140});  // over "a" (now at 3)
  const TskPixel32 grey = tskPixel32(128, 128, 128, 255);
  mask->RectFillColor(20, 10, 120, 80, &grey);
  mask->SetLayerSynthFourCC(MakeSynthFourCC("amsk"));
  auto clipped = add("clipped", f->GetRootLayerGroup()->GetMaxLayerIndex() + 1, RECT{0, 0, 200, 140});
  const TskPixel32 pink = tskPixel32(240, 30, 200, 200);
  clipped->RectFillColor(0, 0, 200, 140, &pink);
  clipped->SetClipWithUnderLayer(true);
  histtest::PushWholeToGroups(f->GetRootLayerGroup());
  f->PushUpdateData(doctest_util::Rec(f->CreateUpdateData(), RECT{}, true));
  doctest_util::Cycle(f);
  return f;
}

// The document as histtest::Dump shows it, each opacity as the byte it
// composes with: an opacity travels through the history as a byte.
std::string Shot(const std::shared_ptr<ImgFile>& f) {
  const std::string dump = histtest::Dump(f);
  static const std::regex kOpacity("op=([0-9.e+-]+)");
  std::string out;
  auto last = dump.cbegin();
  for (std::sregex_iterator it(dump.begin(), dump.end(), kOpacity), end; it != end; ++it) {
    out.append(last, (*it)[0].first);
    out += "op=" + std::to_string(static_cast<int>(std::stod((*it)[1].str()) * 255.0 + 0.5));
    last = (*it)[0].second;
  }
  out.append(last, dump.cend());
  return out;
}

// The display name of the entry an undo or a redo has just moved.
std::string Name(const std::shared_ptr<ImgFile>& f, bool undone) {
  const ImgFileHandle* h = undone ? f->GetRedoHandleAt(static_cast<int>(f->GetRedoHandleSize()) - 1)
                                  : f->GetUndoHandleAt(static_cast<int>(f->GetUndoHandleSize()) - 1);
  return h ? h->m_HandleName : "?";
}

// What one entry left and found: the document, and the picked layer apart,
// since a pick between steps is the painter's and no step's.
struct Shots {
  std::string before, after, picked_before, picked_after;
  std::string picked_by_undo;  // what the undo left picked; empty when the painter had picked another first
};

// Runs the actions and returns the first difference, with what led to it.
// A pick is compared only where nothing was picked since the entry ran (for
// a redo: since the undo of an entry that left its pick).
std::string RunSeed(uint32_t seed, int count) {
  std::shared_ptr<ImgFile> f = StartWithFlags();
  Generator gen(seed, false);
  std::vector<Shots> done, undone;
  std::string log;
  for (int i = 0; i < count; ++i) {
    const Action a = gen.Next(f);
    if (a.type == Action::kLimit) continue;
    log += "  " + a.ToString() + "\n";
    if (a.type == Action::kCycle) {
      doctest_util::Cycle(f);
    } else if (a.type == Action::kSelect) {
      f->SetSelectLayer(a.n < 0 ? std::weak_ptr<IImgLayer>() : std::weak_ptr<IImgLayer>(f->GetLayerAtIndex(a.n)));
    } else if (a.type == Action::kDo) {
      f->SetSelectLayer(a.step.select < 0 ? std::weak_ptr<IImgLayer>()
                                          : std::weak_ptr<IImgLayer>(f->GetLayerAtIndex(a.step.select)));
      Shots shots{Shot(f), {}, Picked(f), {}, {}};
      const uint64_t entries = f->GetUndoHandleSize();
      DoStep(f, a.step, Runner{});
      if (f->GetUndoHandleSize() == entries + 1) {
        shots.after = Shot(f);
        shots.picked_after = Picked(f);
        done.push_back(std::move(shots));
        undone.clear();
      }
    } else {
      const bool undo = a.type == Action::kUndo;
      auto& from = undo ? done : undone;
      auto& to = undo ? undone : done;
      for (int k = 0; k < a.n && !from.empty(); ++k) {
        Shots& s = from.back();
        const std::string picked = Picked(f);
        const bool pick_kept = undo ? picked == s.picked_after : picked == s.picked_by_undo;
        undo ? f->Undo(1) : f->Redo(1);
        if (!undo && !pick_kept) {
          // The step made again from another pick: what the redo picked is
          // the step's now, and its undo may go back to either pick.
          s.picked_before.clear();
          s.picked_after = Picked(f);
        }
        std::string now = Shot(f), want = undo ? s.before : s.after;
        if (pick_kept && !(undo ? s.picked_before : s.picked_after).empty()) {
          now += Picked(f);
          want += undo ? s.picked_before : s.picked_after;
        }
        if (now != want) {
          return "seed " + std::to_string(seed) + ", after " + (undo ? "an undo" : "a redo") + " of " + Name(f, undo) + ":\nwant\n" + want +
                 "got\n" + now + "actions:\n" + log;
        }
        from.back().picked_by_undo = undo && pick_kept ? Picked(f) : std::string();
        to.push_back(std::move(from.back()));
        from.pop_back();
      }
    }
  }
  return {};
}

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// CX_HISTORY_SEEDS and CX_HISTORY_FIRST_SEED choose the seeds, as for the
// model's sequences.
TEST(HistorySnapshot, UndoAndRedoGiveBackEachStepExactly) {
  const int first = EnvInt("CX_HISTORY_FIRST_SEED", 1);
  const int seeds = EnvInt("CX_HISTORY_SEEDS", 12);
  for (uint32_t seed = static_cast<uint32_t>(first); seed < static_cast<uint32_t>(first + seeds); ++seed) {
    const std::string failure = RunSeed(seed, 300);
    ASSERT_TRUE(failure.empty()) << failure;
  }
}

}  // namespace
