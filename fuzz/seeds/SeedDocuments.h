#pragma once
// Small documents shaped like painters' files, for the readers' fuzz seeds:
// each blend mode over a painted base, mask and clipped layers, hidden and
// opacity-protected layers, nested, closed and hidden groups, opacity below
// 255, and canvases of 1 x 1, 1 x N and sizes off the block size. Canvases
// are a few dozen pixels, so each file stays a few KB.

#include <memory>
#include <string>
#include <vector>

class ImgFile;

struct SeedDocument {
  std::string name;  // file name without extension
  std::shared_ptr<ImgFile> file;
};

std::vector<SeedDocument> MakeSeedDocuments();
