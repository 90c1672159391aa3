/*
 * Holds the choice of one smoothing object and converts between it and its display name. The
 * objects are static and shared: each manager only points at one, so managers with the same choice
 * also share its stroke state. The table order sets both the default, its first entry, and the
 * order of the names given to the user interface.
 */
#include "canvex/InputReviseMG.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "canvex/IInputRevise.h"

namespace {

struct NamedRevise {
  const char* name;
  IInputRevise* revise;
};

// The five smoothing objects in their fixed order, built on first use and
// kept for the life of the library.
const std::array<NamedRevise, 5>& Revisers() {
  static InputNoRevise none;
  static InputMovingAverageRevise average4(4);
  static InputMovingAverageRevise average8(8);
  static InputGaussianRevise gauss4(4);
  static InputGaussianRevise gauss8(8);
  static const std::array<NamedRevise, 5> table{{
      {"補正無し", &none},
      {"平均補正4", &average4},
      {"平均補正8", &average8},
      {"G補正4", &gauss4},
      {"G補正8", &gauss8},
  }};
  return table;
}

// Matches by address, not by type, because two entries can share a class and differ only in their
// length.
const char* NameOf(const IInputRevise* revise) {
  for (const auto& r : Revisers()) {
    if (r.revise == revise) return r.name;
  }
  return "";
}

}  // namespace

InputReviseMG::InputReviseMG() : m_pInputRevise(Revisers()[0].revise) {}

InputReviseMG::~InputReviseMG() = default;

// A null or unknown name leaves the current choice as it was, and the caller is not told.
void InputReviseMG::SelectInputRevise(const char* name) {
  if (name == nullptr) return;
  for (const auto& r : Revisers()) {
    if (std::strcmp(r.name, name) == 0) {
      m_pInputRevise = r.revise;
      return;
    }
  }
}

// No size is passed, so dst must have room for the longest name in the table and its terminator.
void InputReviseMG::GetInputReviseName(char* dst) const { std::strcpy(dst, NameOf(m_pInputRevise)); }

std::string InputReviseMG::GetInputReviseName() const { return NameOf(m_pInputRevise); }

std::vector<std::string> InputReviseMG::GetInputReviseNames() {
  std::vector<std::string> names;
  for (const auto& r : Revisers()) names.emplace_back(r.name);
  return names;
}

// Appends to what items already holds, and the result counts those entries too: with two unrelated
// items in front, the first smoothing entry is index 2. The search takes the first equal text.
int InputReviseMG::SetInputReviseComboBox(std::vector<std::string>& items) const {
  for (const auto& r : Revisers()) items.emplace_back(r.name);
  const auto it = std::find(items.begin(), items.end(), GetInputReviseName());
  return static_cast<int>(it - items.begin());
}
