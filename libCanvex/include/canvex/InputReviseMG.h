#pragma once
// Selects one of the five process-wide smoothing objects by display name:
// "補正無し" (none), "平均補正4", "平均補正8" (moving average of 4 or 8
// samples), "G補正4", "G補正8" (Gaussian of 4 or 8 samples). The facade
// owns one selector and drives the selected object (see IInputRevise.h).
//
// The smoothing objects are built on first use and live until the engine
// library unloads; selectors only point at them, so copies share them.
// GUI thread only.

#include <string>
#include <vector>

class IInputRevise;

class InputReviseMG {
 public:
  // Selects "補正無し".
  InputReviseMG();
  InputReviseMG(const InputReviseMG&) = default;
  InputReviseMG& operator=(const InputReviseMG&) = default;
  virtual ~InputReviseMG();

  // Selects the object whose display name equals `name` byte for byte; any
  // other text (null included) keeps the selection.
  void SelectInputRevise(const char* name);
  // Copies the selected display name with its terminator (buffer of at least
  // 256 bytes).
  void GetInputReviseName(char* dst) const;
  std::string GetInputReviseName() const;

  // The combo-box fill: the five display names in their fixed order.
  static std::vector<std::string> GetInputReviseNames();
  // Appends the five names to `items` (a combo box's entries) and returns
  // the index in `items` of the first entry equal to the selected name.
  int SetInputReviseComboBox(std::vector<std::string>& items) const;

  IInputRevise* GetInputRevise() const { return m_pInputRevise; }

 private:
  IInputRevise* m_pInputRevise;  // not owned: one of the process-wide objects
};
