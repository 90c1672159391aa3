// Kind 8: the opacity of a layer or group, carried as a byte.
#include "canvex/ChangeLayerOpacityHandle.h"

#include "canvex/ImgFile.h"
#include "history/HandleUtil.h"

using namespace history_detail;

// Only remembers the file, which Update needs for its record; call it before Do.
bool ChangeLayerOpacityHandle::Init(std::weak_ptr<ImgFile> file) {
  m_File = file;
  return true;
}

void ChangeLayerOpacityHandle::SetEditLayer(std::shared_ptr<IImgLayer> layer) {
  m_EditLayer = layer;
  if (!layer) return;
  // Adding 0.5 rounds to the nearest byte: 0.5 * 255 + 0.5 gives 128.
  const auto byte = static_cast<unsigned char>(static_cast<int>(layer->m_Opacity * 255.0 + 0.5));
  m_OldOpacity = byte;
  // Old and new start equal, so Do returns false until a different opacity has been set.
  m_ChangeOpacity = byte;
  char name[256];
  GetLayerName(*layer, name);
  FormatName(m_HandleName, sizeof m_HandleName, "レイヤー不透明度変更 (%s)", name);
}

bool ChangeLayerOpacityHandle::Do(std::weak_ptr<ImgFile> /*file*/) {
  std::shared_ptr<IImgLayer> layer = m_EditLayer.lock();
  if (!layer || m_ChangeOpacity == m_OldOpacity) return false;
  layer->SetOpacity(m_ChangeOpacity / 255.0);
  Update();
  return true;
}

// Do changes neither stored byte, so running it again applies the same opacity.
void ChangeLayerOpacityHandle::Redo(std::weak_ptr<ImgFile> file) { Do(file); }

void ChangeLayerOpacityHandle::Undo(std::weak_ptr<ImgFile> /*file*/) {
  std::shared_ptr<IImgLayer> layer = m_EditLayer.lock();
  if (!layer) return;
  // Restores the byte, not the original double: an opacity of 0.5 comes back as 128 / 255, about
  // 0.502.
  layer->SetOpacity(m_OldOpacity / 255.0);
  Update();
}

void ChangeLayerOpacityHandle::Update() {
  PushWholeLayerRecord(m_EditLayer.lock());
  PushWholeFileRecord(m_File.lock());
}
