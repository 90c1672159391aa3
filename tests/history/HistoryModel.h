#pragma once
// A model of the history for randomized tests. A sequence of actions (history
// entries of every kind, undo and redo of up to five steps, update cycles,
// changes of the selected layer, optionally of the history limit) runs on a
// live document; after each checked action the live document must match a
// reference document rebuilt from scratch from the entries applied on it (the
// undo list, after the ones the limit dropped), in the order they were
// recorded, each followed by an update cycle, and its lists must be as long
// as the model's.
//
// Entries are plain data: they name layers by flat index and carry every
// choice (rectangles, colours, cycle points), so the same entry does the same
// on the live and on the reference document.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "canvex/ImgFile.h"

namespace histmodel {

enum class Kind {
  kNull,
  kNewMask,
  kNewLayer,
  kNewGroup,
  kCopyLayer,
  kRemove,
  kMove,
  kMerge,
  kOpacity,
  kBlendMode,
  kRename,
  kNudge,
  kCanvasSize,
  kResolution,
  kStroke,
  kMaskEdit,
  kStack,
  kToolStroke,
};

// One history entry as data.
struct Step {
  Kind kind = Kind::kNull;
  int select = -1;           // flat index selected before the entry (-1: none)
  std::vector<int> targets;  // flat indexes the entry names
  int a = 0, b = 0, c = 0;   // kind's numbers (index, size, mode, value...)
  uint32_t seed = 0;         // drives the entry's own choices (dabs, shapes)
  std::string ToString() const;
};

// What the sequence does next.
struct Action {
  enum Type { kDo, kUndo, kRedo, kCycle, kSelect, kLimit } type = kCycle;
  Step step;  // kDo
  int n = 0;  // kUndo, kRedo: steps; kSelect: flat index (-1 none); kLimit: the history limit
  std::string ToString() const;
};

// Runs entries on a document. Tool strokes need a facade; the hook receives
// the document (made the facade's active one) and the entry.
struct Runner {
  std::function<void(const std::shared_ptr<ImgFile>&, const Step&)> tool_stroke;
  // The live document after its start and before it goes, and the start
  // (true) and end of each check of it: the threaded test runs a drawing
  // thread on it between checks.
  std::function<void(const std::shared_ptr<ImgFile>&)> live_start, live_end;
  std::function<void(bool)> check;
};

// A fresh document of the model's starting state: a few layers, a group and
// a selection, composed.
std::shared_ptr<ImgFile> StartDocument(const Runner& runner);
// Records the entry on the document (selecting first).
void DoStep(const std::shared_ptr<ImgFile>& f, const Step& s, const Runner& runner);

// Random actions for the live document's present state.
class Generator {
 public:
  // `with_limits`: the history limit changes now and then too.
  Generator(uint32_t seed, bool with_tools, bool with_limits = false)
      : rng_(seed), tools_(with_tools), limits_(with_limits) {}
  Action Next(const std::shared_ptr<ImgFile>& f);

 private:
  Step RandomStep(const std::shared_ptr<ImgFile>& f);
  int Pick(int n) { return n <= 0 ? 0 : static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  std::mt19937 rng_;
  bool tools_;
  bool limits_;
};

// When the live document runs its cycles and is checked.
enum class CyclePolicy {
  kEachAction,  // a cycle and a check after every action
  kBatched,     // cycles where the actions put them; a check every few actions
  kAtTheEnd,    // no cycle but the engine's own until the check at the end
};

struct Outcome {
  bool ok = true;
  std::string failure;  // the first difference, with the action that showed it
};

// Runs the actions on a live document and checks it against the reference.
Outcome Run(const std::vector<Action>& actions, CyclePolicy policy, const Runner& runner);

// Generates count actions from the seed while it runs them; *actions gets
// what ran. `with_limits` as for the Generator.
Outcome RunGenerated(uint32_t seed, int count, CyclePolicy policy, bool with_tools, const Runner& runner,
                     std::vector<Action>* actions, bool with_limits = false);

// A shorter action list that still fails, for the report.
std::vector<Action> Shrink(std::vector<Action> actions, CyclePolicy policy, const Runner& runner);

std::string Describe(const std::vector<Action>& actions);

}  // namespace histmodel
