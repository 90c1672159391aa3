// An effect library built for the tests: the real loader path from the
// effect list to a live effect object.
#include <cstring>

#include "canvex/CXPluginExports.h"
#include "canvex/IEffect.h"

namespace {

class TestEffect : public IEffect {
 public:
  void Edit(std::shared_ptr<ImgFile>) override {}
  void SetEditDialog(IEffectEditDialog*) override {}
};

}  // namespace

extern "C" {
int GetCXModule_ID() { return CX_MODULE_ID_EFFECT; }
void GetEffectDisplayNameJa(char* dst) { std::strcpy(dst, "試験効果"); }
IEffect* CreateCXEffect() { return new TestEffect(); }
void ReleaseCXEffect(IEffect** effect) {
  if (effect == nullptr || *effect == nullptr) return;
  delete *effect;
  *effect = nullptr;
}
}
