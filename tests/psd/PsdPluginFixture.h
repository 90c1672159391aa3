#pragma once
// The Photoshop plug-in as the engine uses it: found by the file-format
// manager in the build's start folder, with alerts collected instead of
// shown and the log running into the test's folder (log_ sees its records).
// One test thread.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "AgPsd.h"
#include "PsdReader.h"
#include "PsdTestSupport.h"
#include "PsdWriter.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileIOMG.h"
#include "canvex/LogCapture.h"
#include "canvex/OutputError.h"
#include "platform/Alert.h"

class PsdPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    ImgFileIOServices services;
    services.create_file = &CreateCXImgFile;
    ImgFileIOMG::SetServices(services);
    ImgFileIOMG::SetStartDir(CX_RUN_DIR);
    ASSERT_TRUE(ImgFileIOMG::Init("data/img_file_io_dll"));
    previous_ = platform::SetAlertHook([this](const std::string& text) { alerts_.push_back(text); });
    OutputError::Init("test_psd", (dir_.path() / "log").c_str(), LOG_LEVEL_0);
    log_ = std::make_unique<LogCapture>();
  }
  void TearDown() override {
    log_.reset();
    OutputError::End();
    platform::SetAlertHook(previous_);
    ImgFileIOMG::End();
  }

  // Writes the document, loads it through the plug-in and saves it again
  // through the plug-in; `back` is what that second file holds, which
  // ag-psd reads as we do.
  void SaveThroughThePlugin(const psd::PsdDocument& doc, psd::PsdDocument& back) {
    ASSERT_TRUE(psd::WritePsdFile(dir_.File("first.psd"), doc, nullptr));
    std::shared_ptr<ImgFile> file = ImgFileIOMG::LoadImgFile(dir_.File("first.psd").c_str());
    ASSERT_TRUE(file);
    ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(dir_.File("again.psd").c_str(), file));
    psd::PsdReadResult result;
    ASSERT_TRUE(psd::ReadPsdFile(dir_.File("again.psd"), back, result)) << result.message;
    ExpectAgPsdReadsAsWeDo(dir_.File("again.psd"));
  }

  TempDir dir_;
  std::unique_ptr<LogCapture> log_;
  std::vector<std::string> alerts_;
  platform::AlertHook previous_;
};

// The document's layers composed over transparency, as its merged image is
// made: one update cycle first, so the layer images are current.
cv::Mat ComposeDocument(const std::shared_ptr<ImgFile>& file);
