// The facade's document operations: closing, creating, loading and saving.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "canvex/CXAtomicFile.h"
#include "canvex/CXFileRefusal.h"
#include "canvex/Canvex.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/AddNewLayerHandle.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgFileIOMG.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/OutputError.h"
#include "canvex/UpdateData.h"
#include "engine/CodecImage.h"
#include "platform/Alert.h"
#include "platform/FileSystem.h"
#include "tesselkit/IplImageExt.h"

namespace {

// A new empty canvas-sized layer, inserted and selected: the layer-adding
// operation run directly, without a history entry.
std::shared_ptr<ImgLayer> AddCanvasLayer(const std::shared_ptr<ImgFile>& file) {
  ImgFileHandle* handle = ImgFileHandleMG::CreateImgFileHandle(file, IFH_ADD_NEW_LAYER);
  auto* add = dynamic_cast<AddNewLayerHandle*>(handle);
  std::shared_ptr<ImgLayer> layer;
  if (add != nullptr && add->Do(file)) layer = add->GetNewLayer().lock();
  ImgFileHandleMG::ReleaseImgFileHandle(handle);
  return layer;
}

// Records an entry that changes nothing and only marks an event (a new
// document, a loaded file), so the history starts with it.
void RecordMarker(const std::shared_ptr<ImgFile>& file, const char* name) {
  ImgFileHandle* handle = ImgFileHandleMG::CreateImgFileHandle(file, IFH_NULL);
  if (handle == nullptr) return;
  std::snprintf(handle->m_HandleName, sizeof handle->m_HandleName, "%s", name);
  file->DoImgFileHandle(handle);
}

void PushWholeLayer(const std::shared_ptr<ImgLayer>& layer) {
  _UPDATE_DATA* data = layer->CreateUpdateData();
  data->update_flag = UPDATE_FLAG_LAYER;
  data->whole_area = true;
  layer->PushUpdateData(data);
}

// The layers composed over transparency (no checkerboard), as the file
// should hold them.
cv::Mat ComposeDocument(const std::shared_ptr<ImgFile>& file) {
  const cv::Size size = file->GetImgSize();
  if (size.width <= 0 || size.height <= 0) return cv::Mat();
  file->RunUpdateCycle();
  cv::Mat out(size, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  {
    const ImgFileResourceLock lock(*file, IMGFILE_LOCK_LAYER);
    if (const std::shared_ptr<ImgLayerGroup> root = file->GetRootLayerGroup()) {
      root->BltRectSynthPixel(&out, 0, 0, 0, 0, size.width, size.height);
    }
  }
  return out;
}

bool ValidCanvas(int width, int height) {
  // The block images address pixels with 32-bit arithmetic.
  return width > 0 && height > 0 && static_cast<long long>(width) * height <= (1LL << 30);
}

constexpr char kLoadFailed[] = "ファイルの読み込みに失敗しました。";
constexpr char kCodecLoadFailed[] = "画像ファイルの読み込みに失敗しました。";
constexpr char kSaveFailed[] = "can't save image file:";

// A single-image file through OpenCV's codecs, made a document by `build`;
// null (the reason reported) when it does not decode or cannot be held.
std::shared_ptr<ImgFile> LoadThroughCodecs(const char* path,
                                          const std::function<std::shared_ptr<ImgFile>(cv::Mat&&)>& build) {
  auto refuse = [path](const std::string& why) {
    CXFileRefusal::Report(CXFileRefusal::Text(kCodecLoadFailed, path, why));
    return nullptr;
  };
  try {
    std::string why;
    // Kept as decoded: the layer takes it in 8-bit BGRA band by band.
    cv::Mat image = cx::codec::DecodeFile(path, &why);
    if (image.empty()) return refuse(why);
    if (!cx::codec::HasBGRA8Form(image)) {
      return refuse("images of " + std::to_string(image.channels()) + " channels are not supported");
    }
    if (!ValidCanvas(image.cols, image.rows)) {
      return refuse("an image of " + std::to_string(image.cols) + " x " + std::to_string(image.rows) +
                    " pixels is too large");
    }
    // Handed over: the decoded picture is freed as soon as the layer has it.
    std::shared_ptr<ImgFile> file = build(std::move(image));
    if (!file) return refuse(CXFileRefusal::kNotEnoughMemory);
    return file;
  } catch (const std::exception& e) {
    // Made too large for the memory left; nothing of it was listed yet.
    return refuse(CXFileRefusal::ReasonOf(e));
  }
}

// The composed picture through the codec the extension names; false (the
// reason reported) when none writes it or the file cannot be written.
bool SaveThroughCodecs(const char* path, const std::shared_ptr<ImgFile>& file, const cv::Vec3b& matte) {
  auto refuse = [path](const std::string& why) {
    CXFileRefusal::Report(CXFileRefusal::Text(kSaveFailed, path, why));
    return false;
  };
  // Checked first: composing a large canvas for nothing could run the
  // memory short.
  if (!cx::codec::CanEncodePath(path)) return refuse("no image codec writes this kind of file");
  try {
    std::vector<unsigned char> bytes;
    const cv::Mat image = ComposeDocument(file);
    if (image.empty()) return refuse("the document is empty");
    std::string why;
    if (!cx::codec::EncodeForPath(path, image, bytes, matte, &why)) return refuse(why);
    if (!CXAtomicFile::WriteWhole(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
      return refuse("the file could not be written");
    }
    return true;
  } catch (const std::exception& e) {
    // The composed canvas or its encoding did not fit in the memory left:
    // the save is refused, the document and the file there stay as they were.
    return refuse(CXFileRefusal::ReasonOf(e));
  }
}

}  // namespace

void Canvex::DeleteImgFile(std::shared_ptr<ImgFile> file) {
  OutputError::PushLog(LOG_LEVEL_0, "Canvex::DeleteImgFile()");
  if (file && file == m_ActiveFile) SetActiveFile(nullptr);
  const auto it = std::find(m_ImgFiles.begin(), m_ImgFiles.end(), file);
  if (it == m_ImgFiles.end()) return;
  (*it)->Close();
  m_ImgFiles.erase(it);
}

std::shared_ptr<ImgFile> Canvex::CreateNewFile() {
  OutputError::PushLog(LOG_LEVEL_0, "Canvex::CreateNewFile()");
  auto file = CreateCXImgFile();
  file->SetBGColor(m_Config.bg_color);
  AddImgFile(file);
  SetActiveFile(file);
  return file;
}

std::shared_ptr<ImgFile> Canvex::CreateNewFile(int width, int height, const TskPixel32* fill) {
  OutputError::PushLog(LOG_LEVEL_0, "Canvex::CreateNewFile()");
  if (!ValidCanvas(width, height)) {
    OutputError::PushLog(LOG_LEVEL_1, "Canvex::CreateNewFile() invalid size");
    return nullptr;
  }
  auto file = CreateCXImgFile();
  if (!file->Init(cv::Size(width, height))) return nullptr;
  file->SetBGColor(m_Config.bg_color);
  file->SetNumOfHistory(m_Config.num_of_history);
  std::shared_ptr<ImgLayer> layer = AddCanvasLayer(file);
  if (!layer) return nullptr;
  // A new layer reads as transparent black already: filling it with that
  // would make every block of the canvas (3.6 GB at 30000 x 30000) to hold
  // zeros.
  if (fill != nullptr && fill->value != 0) layer->RectFillColor(0, 0, width, height, fill);
  AddImgFile(file);
  SetActiveFile(file);
  PushWholeLayer(layer);
  RecordMarker(file, "新規ファイル作成");
  return file;
}

std::shared_ptr<ImgFile> Canvex::BuildFileFromImage(cv::Mat image, const char* history_name) const {
  if (image.empty() || !cx::codec::HasBGRA8Form(image) || !ValidCanvas(image.cols, image.rows)) return nullptr;
  auto file = CreateCXImgFile();
  if (!file->Init(image.size())) return nullptr;
  file->SetBGColor(m_Config.bg_color);
  file->SetNumOfHistory(m_Config.num_of_history);
  std::shared_ptr<ImgLayer> layer = AddCanvasLayer(file);
  if (!layer) return nullptr;
  // The image's own alpha is kept: a transparent picture stays transparent.
  // Converted one row of blocks at a time, straight into the layer: a large
  // picture needs no second picture-sized copy on the way.
  cx::codec::ForEachBGRA8Band(image, TSK_BLOCK_SIZE, [&layer](const cv::Mat& band, int top) {
    layer->ImgBltToLayer(0, top, band.cols, band.rows, &band, 0, 0);
  });
  // Let go before the history marker composes the canvas: a picture the
  // caller handed over is not held beside the layer and the canvas image.
  image.release();
  PushWholeLayer(layer);
  RecordMarker(file, history_name);
  return file;
}

std::shared_ptr<ImgFile> Canvex::CreateFileFromImage(const cv::Mat& image, const char* history_name) {
  OutputError::PushLog(LOG_LEVEL_0, "Canvex::CreateFileFromImage()");
  if (image.type() != CV_8UC4) return nullptr;
  std::shared_ptr<ImgFile> file = BuildFileFromImage(image, history_name);
  if (!file) return nullptr;
  AddImgFile(file);
  SetActiveFile(file);
  return file;
}

std::shared_ptr<ImgFile> Canvex::LoadImgFile(const char* path) { return AdoptImgFile(ReadImgFile(path), path); }

Canvex::ReadFile Canvex::ReadImgFile(const char* path) const {
  OutputError::PushLog(LOG_LEVEL_0, "Canvex::LoadImgFile()");
  ReadFile read;
  if (path == nullptr || *path == '\0') return read;
  // Whatever refuses the file reports why; the user hears it once, from
  // AdoptImgFile. The scope is this thread's, so a read off the GUI thread
  // raises no alert of its own.
  CXFileRefusal::Scope refusal;
  // A device never ends and a pipe blocks the open until someone writes to
  // it: neither may reach a reader. Folders keep each reader's own words.
  if (platform::PathExists(path) && !platform::FileExists(path) && !platform::DirectoryExists(path)) {
    CXFileRefusal::Report(CXFileRefusal::Text(kLoadFailed, path, "not a regular file"));
    read.refusal = refusal.Take("");
    return read;
  }
  read.file = ImgFileIOMG::LoadImgFile(path);
  if (!read.file && !ImgFileIOMG::ClaimsPath(path)) {
    read.file = LoadThroughCodecs(path, [this](cv::Mat&& image) {
      return BuildFileFromImage(std::move(image), "ファイル読み込み");
    });
  }
  if (!read.file) read.refusal = refusal.Take(CXFileRefusal::Text(kLoadFailed, path, ""));
  return read;
}

std::shared_ptr<ImgFile> Canvex::AdoptImgFile(ReadFile read, const char* path) {
  if (!read.file) {
    if (!read.refusal.empty()) platform::ShowAlert(read.refusal);
    return nullptr;
  }
  std::shared_ptr<ImgFile> file = std::move(read.file);
  file->SetBGColor(m_Config.bg_color);
  file->SetNumOfHistory(m_Config.num_of_history);
  file->SetPath(path);
  AddImgFile(file);
  SetActiveFile(file);
  return file;
}

bool Canvex::SaveAsImgFile(const char* path, std::shared_ptr<ImgFile> file) {
  OutputError::PushLog(LOG_LEVEL_0, "Canvex::SaveAsImgFile()");
  if (path == nullptr || *path == '\0' || !file) return false;
  CXFileRefusal::Scope refusal;
  // The document takes the path whichever way it was written, so a later
  // SaveImgFile goes to the same file.
  // Formats without transparency get the picture on the background colour,
  // as the painter would flatten it.
  const cv::Vec3b matte(m_BGColor.b, m_BGColor.g, m_BGColor.r);
  const bool saved = ImgFileIOMG::ClaimsPath(path) ? ImgFileIOMG::SaveAsImgFile(path, file)
                                                   : SaveThroughCodecs(path, file, matte);
  if (saved) {
    file->SetPath(path);
    return true;
  }
  refusal.Alert(CXFileRefusal::Text(kSaveFailed, path, ""));
  return false;
}

bool Canvex::SaveImgFile(std::shared_ptr<ImgFile> file) {
  if (!file) return false;
  const std::string path = file->GetPath();
  return SaveAsImgFile(path.c_str(), file);
}

cv::Size Canvex::GetNowActiveFileSize() const {
  return m_ActiveFile ? m_ActiveFile->GetImgSize() : cv::Size(0, 0);
}

bool Canvex::IsOnSelectImage(std::shared_ptr<ImgFile> file, const POINT* point) const {
  return file && point && file->IsOnSelectImage(point);
}

void Canvex::PushUpdateDataToAllFile(const _UPDATE_DATA* data) {
  if (data == nullptr) return;
  for (const auto& file : m_ImgFiles) {
    _UPDATE_DATA* copy = file->CreateUpdateData();
    *copy = *data;
    file->PushUpdateData(copy);
  }
}
