// Brush groups, the brush manager with its presets and listeners, the brush
// list file and the texture folder.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <sstream>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AbrBuilder.h"
#include "BrushTestFixture.h"
#include "canvex/CXBrushIO.h"
#include "canvex/CXBrushMG.h"
#include "canvex/CXEMBrush.h"
#include "canvex/CXImgBrush.h"
#include "platform/TextEncoding.h"

namespace {

std::string Name(const std::shared_ptr<CXBrush>& b) { return b ? b->GetName() : "(none)"; }
std::string Name(const std::shared_ptr<CXBrushGroup>& g) { return g ? g->GetName() : "(none)"; }

struct GroupLog : CXBrushGroupEventListener {
  std::vector<std::string> calls;
  void OnChangeSelectBrush(std::shared_ptr<CXBrush> n, std::shared_ptr<CXBrush> o) override {
    calls.push_back("select " + Name(n) + " " + Name(o));
  }
  void OnAddBrush(std::shared_ptr<CXBrush> b) override { calls.push_back("add " + Name(b)); }
  void OnDeleteBrush(std::shared_ptr<CXBrush> b) override { calls.push_back("delete " + Name(b)); }
};

struct ManagerLog : CXBrushMGEventListener {
  CXBrushMG* mg = nullptr;
  std::vector<std::string> calls;
  void OnChangeSelectBrushGroup(std::shared_ptr<CXBrushGroup> n, std::shared_ptr<CXBrushGroup> o) override {
    calls.push_back("select " + Name(n) + " " + Name(o) + " now " + Name(mg->GetSelectBrushGroup()));
  }
  void OnAddBrushGroup(std::shared_ptr<CXBrushGroup> g) override { calls.push_back("add " + Name(g)); }
  void OnDeleteBrushGroup(std::shared_ptr<CXBrushGroup> g) override { calls.push_back("delete " + Name(g)); }
};

std::shared_ptr<CXBrush> Named(const char* name) {
  auto b = CreateCXEMBrush();
  b->SetName(name);
  return b;
}

std::shared_ptr<CXBrushGroup> Group(const char* name) {
  auto g = CreateCXBrushGroup();
  g->SetName(name);
  return g;
}

std::string ReadText(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class BrushManager : public BrushTest {
 protected:
  void SetUp() override {
    BrushTest::SetUp();
    start_ = dir_.File("start");
    std::filesystem::create_directories(start_ + "/config");
    list_ = start_ + "/config/brush.xml";
  }
  // A manager started on the list, as the facade starts it.
  std::unique_ptr<CXBrushMG> Start() {
    auto mg = std::make_unique<CXBrushMG>();
    mg->SetStartDir(start_.c_str());
    mg->Init(list_.c_str());
    return mg;
  }
  void WriteList(const std::string& text) { std::ofstream(list_, std::ios::binary) << text; }

  std::string start_, list_;
};

TEST_F(BrushManager, GroupSelectionAndDeletion) {
  auto g = Group("g");
  GroupLog log;
  g->AddEventListener(&log);
  auto a = Named("A"), b = Named("B");
  g->AddBrush(a);
  g->AddBrush(b);
  g->AddBrush(nullptr);
  a->AddBrushToTable(1, cv::Mat(2, 2, CV_8UC1));
  g->SetSelectBrush(a);
  g->SetSelectBrush(b);
  EXPECT_EQ(a->GetCachedPixels(), 0);  // the previous selection's cache is emptied
  g->SetSelectBrush(b);
  EXPECT_EQ(g->GetSelectBrushIndex(), 1);
  g->DeleteBrush(b);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"add A", "add B", "select A (none)", "select B A", "select B B",
                                                 "delete B", "select (none) B"}));
  EXPECT_EQ(g->GetBrushSize(), 1);
  EXPECT_EQ(g->GetSelectBrushIndex(), -1);
  EXPECT_EQ(g->GetBrushAtIndex(-1), nullptr);
  EXPECT_EQ(g->GetBrushAtIndex(1), nullptr);
  EXPECT_EQ(g->GetBrushIndex(b), -1);
  g->DeleteBrush(Named("stranger"));  // announced, nothing removed
  EXPECT_EQ(g->GetBrushSize(), 1);
}

TEST_F(BrushManager, PresetsWithoutList) {
  auto mg = Start();
  EXPECT_TRUE(log_->Contains(LOG_LEVEL_0, "don't exist brush config xml file"));
  ASSERT_EQ(mg->GetBrushGroupSize(), 1);
  EXPECT_STREQ(mg->GetSelectBrushGroup()->GetName(), "プリセット");
  ASSERT_EQ(mg->GetBrushSize(), 24);
  EXPECT_STREQ(mg->GetBrushAtIndex(0)->GetName(), "ハード円ブラシ1");
  // The first brush is in hand from the start.
  EXPECT_EQ(mg->GetSelectBrushIndex(), 0);
  EXPECT_STREQ(mg->GetBrushAtIndex(23)->GetName(), "ソフトエアーブラシ62");
  auto b = std::dynamic_pointer_cast<CXEMBrush>(mg->GetBrushAtIndex(21));
  ASSERT_TRUE(b);
  EXPECT_STREQ(b->GetName(), "ソフトエアーブラシ15");
  EXPECT_EQ(b->GetOrgRadius(), 15);
  EXPECT_EQ(b->GetRadius(), 15);
  EXPECT_EQ(b->GetMinRadius(), 50);
  EXPECT_EQ(b->GetMinAlpha(), 0);
  EXPECT_EQ(b->GetHardness(), 0);
  EXPECT_EQ(b->GetInterval(), 20);
  // The texture folder is made below the start directory.
  EXPECT_TRUE(std::filesystem::is_directory(start_ + "/brush_texture"));
}

TEST_F(BrushManager, ListWrittenAndReadBack) {
  auto mg = Start();
  auto changed = std::dynamic_pointer_cast<CXEMBrush>(mg->GetBrushAtIndex(3));
  changed->SetRadius(30);  // only the nominal radius is kept
  changed->SetRadiusCtrlID(CX_BRUSH_CTRL_TILT);
  mg->End();
  const std::string text = ReadText(list_);
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
      "<cxbrush>\r\n"
      "  <brush_group name=\"プリセット\">\r\n"
      "    <brush type=\"em\" name=\"ハード円ブラシ1\" radius=\"1\">\r\n"
      "      <radius_ctrl val=\"1\"/>\r\n"
      "      <alpha_ctrl val=\"1\"/>\r\n"
      "      <min_radius val=\"0\"/>\r\n"
      "      <min_alpha val=\"100\"/>\r\n"
      "      <interval val=\"20\"/>\r\n"
      "      <hardness val=\"100\"/>\r\n"
      "    </brush>\r\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  const std::string tail = "    </brush>\r\n  </brush_group>\r\n</cxbrush>\r\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

  auto again = Start();
  ASSERT_EQ(again->GetBrushSize(), 24);
  EXPECT_FALSE(log_->Contains(LOG_LEVEL_1, ""));
  for (int i = 0; i < 24; ++i) {
    auto a = std::dynamic_pointer_cast<CXEMBrush>(again->GetBrushAtIndex(i));
    ASSERT_TRUE(a);
    int r = (int[]){1, 3, 7, 15, 31, 62}[i % 6];
    EXPECT_EQ(a->GetOrgRadius(), r);
    EXPECT_EQ(a->GetRadius(), r);
    EXPECT_EQ(a->GetRadiusCtrlID(), i == 3 ? CX_BRUSH_CTRL_TILT : CX_BRUSH_CTRL_PRESSURE);
    EXPECT_EQ(a->GetMinAlpha(), i < 12 ? 100 : 0);
    EXPECT_EQ(a->GetHardness(), (i / 6) % 2 == 0 ? 100 : 0);
  }
  again->End();
  EXPECT_EQ(ReadText(list_).size(), text.size());
}

// What the painter set in percent is what the next start reads: 29, 57 and
// 113 are not exact as fractions and were written one lower.
TEST_F(BrushManager, PercentsSurviveARestart) {
  auto mg = Start();
  auto b = std::dynamic_pointer_cast<CXEMBrush>(mg->GetBrushAtIndex(0));
  ASSERT_TRUE(b);
  b->SetHardness(57);
  b->SetMinRadius(29);
  b->SetMinAlpha(58);
  b->SetInterval(113);
  mg->End();
  auto again = Start();
  auto a = std::dynamic_pointer_cast<CXEMBrush>(again->GetBrushAtIndex(0));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetHardness(), 57);
  EXPECT_EQ(a->GetMinRadius(), 29);
  EXPECT_EQ(a->GetMinAlpha(), 58);
  EXPECT_EQ(a->GetInterval(), 113);
  EXPECT_DOUBLE_EQ(a->GetHardnessFraction(), 0.57);
}

TEST_F(BrushManager, NamesWithMarkupSurvive) {
  auto mg = Start();
  mg->GetSelectBrushGroup()->SetName("a\"b&c<d>");
  mg->GetBrushAtIndex(0)->SetName("x\"&<'y");
  mg->End();
  auto again = Start();
  ASSERT_EQ(again->GetBrushGroupSize(), 1);
  EXPECT_STREQ(again->GetSelectBrushGroup()->GetName(), "a\"b&c<d>");
  EXPECT_STREQ(again->GetBrushAtIndex(0)->GetName(), "x\"&<'y");
}

TEST_F(BrushManager, OlderListsInCp932AreReadAsUtf8) {
  std::string group, brush;
  ASSERT_TRUE(platform::Utf8ToCp932("プリセット", group));
  ASSERT_TRUE(platform::Utf8ToCp932("ソフト円ブラシ3", brush));
  WriteList("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<cxbrush>\r\n  <brush_group name=\"" + group +
            "\">\r\n    <brush type=\"em\" name=\"" + brush + "\" radius=\"3\">\r\n    </brush>\r\n" +
            "  </brush_group>\r\n</cxbrush>\r\n");
  auto mg = Start();
  ASSERT_EQ(mg->GetBrushSize(), 1);
  EXPECT_STREQ(mg->GetSelectBrushGroup()->GetName(), "プリセット");
  EXPECT_STREQ(mg->GetBrushAtIndex(0)->GetName(), "ソフト円ブラシ3");
  mg->GetBrushAtIndex(0)->SetName("two\nlines\tand tab");
  mg->End();
  auto again = Start();
  EXPECT_STREQ(again->GetBrushAtIndex(0)->GetName(), "two\nlines\tand tab");
}

TEST_F(BrushManager, ReadingRules) {
  WriteList(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<cxbrush>\r\n"
      "<brush_group name=\"one\">\r\n"
      "  <brush type=\"em\" name=\"a\" radius=\"15\"><min_radius/><hardness val=\"40\"/></brush>\r\n"
      "  <brush type=\"EM\" name=\"caps\"><radius_ctrl val=\"3\"/></brush>\r\n"
      "  <brush name=\"untyped\"/>\r\n"
      "  <brush type=\"em\" name=\"noradius\" radius=\"x\"/>\r\n"
      "  <sparkle/>\r\n"
      "</brush_group>\r\n"
      "<brush_group name=\"one\"><hardness val=\"7\"/></brush_group>\r\n"
      "</cxbrush>\r\n");
  auto mg = Start();
  ASSERT_EQ(mg->GetBrushGroupSize(), 2);  // two groups of one name
  EXPECT_EQ(mg->GetSelectBrushGroupIndex(), 0);
  EXPECT_EQ(mg->GetSelectBrushIndex(), 0);  // a list names no selection: the first brush
  ASSERT_EQ(mg->GetBrushSize(), 2);
  auto a = std::dynamic_pointer_cast<CXEMBrush>(mg->GetBrushAtIndex(0));
  EXPECT_EQ(a->GetMinRadius(), -1);  // a missing val reads -1
  EXPECT_EQ(a->GetHardness(), 40);
  EXPECT_EQ(a->GetRadiusCtrlID(), CX_BRUSH_CTRL_PRESSURE);  // the capitals brush made nothing
  auto nr = std::dynamic_pointer_cast<CXEMBrush>(mg->GetBrushAtIndex(1));
  EXPECT_EQ(nr->GetOrgRadius(), 1);
  EXPECT_EQ(nr->GetHardness(), 7);  // the last brush stays current across groups
  EXPECT_TRUE(log_->Contains(LOG_LEVEL_1, "brush config xml: unkown tag sparkle"));
  EXPECT_EQ(mg->GetBrushGroupAtIndex(1)->GetBrushSize(), 0);
}

TEST_F(BrushManager, EmptyListMakesNoGroups) {
  WriteList("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<cxbrush>\r\n</cxbrush>\r\n");
  auto mg = Start();
  EXPECT_EQ(mg->GetBrushGroupSize(), 0);
  EXPECT_EQ(mg->GetSelectBrushGroup(), nullptr);
  EXPECT_EQ(mg->GetBrushSize(), 0);
  EXPECT_EQ(mg->GetSelectBrush(), nullptr);
  mg->AddBrush(Named("lost"));  // no group: nothing
  EXPECT_EQ(mg->GetBrushSize(), 0);
  // A brush file read then would be lost without a word: it is refused aloud.
  const auto abr = FileV12(1, 1, {SampledRecordV12(1, MakePicture(4, 4))});
  const std::string file = dir_.File("one.abr");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(abr.data()), static_cast<std::streamsize>(abr.size()));
  mg->LoadBrush(file.c_str());
  EXPECT_EQ(mg->GetBrushSize(), 0);
  EXPECT_EQ(AlertCount("ブラシグループがありません"), 1u);
  EXPECT_EQ(AlertCount(), 1u);
  EXPECT_FALSE(CXBrushIO::m_isReading);
  mg->SetSelectBrushGroup(0);   // out of range: nothing
  mg->SetSelectBrushGroup(-1);
  EXPECT_EQ(mg->GetSelectBrushGroupIndex(), -1);
}

TEST_F(BrushManager, BrokenListIsKeptBeforePresetsReplaceIt) {
  const std::string broken = "<cxbrush><brush_group name=\"x\"></cxbrush>";
  WriteList(broken);
  auto mg = Start();
  EXPECT_EQ(mg->GetBrushSize(), 24);
  EXPECT_EQ(ReadText(list_ + ".bak"), broken);
  EXPECT_TRUE(mg->End());
  EXPECT_EQ(ReadText(list_ + ".bak"), broken);
  EXPECT_NE(ReadText(list_).find("プリセット"), std::string::npos);
}

// Without a backup the broken list is not written over, and End says the list
// was not saved, so the quit report names it.
TEST_F(BrushManager, BrokenListWithoutBackupIsReportedUnsaved) {
  const std::string broken = "<cxbrush><brush_group name=\"x\"></cxbrush>";
  WriteList(broken);
  std::filesystem::create_directories(list_ + ".bak");  // no file can take its place
  auto mg = Start();
  EXPECT_EQ(mg->GetBrushSize(), 24);
  EXPECT_FALSE(mg->End());
  EXPECT_EQ(ReadText(list_), broken);
}

TEST_F(BrushManager, UnwritableListAlerts) {
  auto mg = std::make_unique<CXBrushMG>();
  mg->SetStartDir(start_.c_str());
  std::filesystem::create_directories(start_ + "/ro");
  mg->Init((start_ + "/ro").c_str());  // a folder cannot be replaced by the list
  mg->End();
  EXPECT_EQ(AlertCount("ブラシ設定ファイルの書き込みに失敗しました"), 1u);
  mg->End();  // the second End does nothing
  EXPECT_EQ(AlertCount(), 1u);
}

TEST_F(BrushManager, ManagerListenersAndSelection) {
  CXBrushMG mg;
  ManagerLog log;
  log.mg = &mg;
  mg.AddEventListener(&log);
  auto g1 = Group("g1"), g2 = Group("g2"), g3 = Group("g3");
  mg.AddBrushGroup(g1);
  mg.AddBrushGroup(g2);
  mg.AddBrushGroup(g3);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"add g1", "select g1 (none) now g1", "add g2", "add g3"}));
  log.calls.clear();
  mg.DeleteBrushGroup(g1);  // the first of three: the second is selected
  EXPECT_EQ(log.calls, (std::vector<std::string>{"delete g1", "select g2 g1 now g2"}));
  EXPECT_EQ(mg.GetSelectBrushGroupIndex(), 0);
  mg.DeleteBrushGroup(g3);
  log.calls.clear();
  mg.DeleteBrushGroup(g2);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"delete g2", "select (none) g2 now (none)"}));
  EXPECT_EQ(mg.GetBrushGroupSize(), 0);
  EXPECT_FALSE(mg.IsResourceLock(CXBrushMG::kGroupLockBit));

  // A listener that selects a brush while told of the new group reaches the new group.
  auto a = Group("a"), b = Group("b");
  auto in_b = Named("in b");
  b->AddBrush(in_b);
  mg.AddBrushGroup(a);
  mg.AddBrushGroup(b);
  struct Selecting : CXBrushMGEventListener {
    CXBrushMG* mg;
    void OnChangeSelectBrushGroup(std::shared_ptr<CXBrushGroup>, std::shared_ptr<CXBrushGroup>) override {
      mg->SetSelectBrush(0);
    }
  } sel;
  sel.mg = &mg;
  mg.AddEventListener(&sel);
  mg.SetSelectBrushGroup(1);
  EXPECT_EQ(b->GetSelectBrush(), in_b);
  EXPECT_EQ(mg.GetSelectBrushIndex(), 0);
  mg.DeleteEventListener(&sel);
  mg.DeleteEventListener(&log);

  std::vector<std::string> names;
  mg.SetBrushGroupComboBox(names);
  mg.SetBrushGroupComboBox(names);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "a", "b"}));
}

TEST_F(BrushManager, LoadBrushFilesByExtension) {
  CXBrushMG mg;
  mg.AddBrushGroup(Group("g"));
  auto abr = FileV12(1, 3, {SampledRecordV12(1, MakePicture(4, 4)), SampledRecordV12(1, MakePicture(6, 6)),
                            SampledRecordV12(1, MakePicture(8, 8))});
  auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string p = dir_.File(name);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
  };
  mg.LoadBrush(write("brushes.abr", abr).c_str());
  ASSERT_EQ(mg.GetBrushSize(), 3);
  // Third, second, first.
  EXPECT_EQ(std::static_pointer_cast<CXImgBrush>(mg.GetBrushAtIndex(0))->GetBrushSize().width, 8);
  EXPECT_EQ(std::static_pointer_cast<CXImgBrush>(mg.GetBrushAtIndex(2))->GetBrushSize().width, 4);
  EXPECT_FALSE(CXBrushIO::m_isReading);

  std::string cxb = dir_.File("one.cxb");
  ASSERT_TRUE(CXBrushIO::SaveCXBrush(std::static_pointer_cast<CXImgBrush>(mg.GetBrushAtIndex(0)), cxb.c_str()));
  mg.LoadBrush(cxb.c_str());
  EXPECT_EQ(mg.GetBrushSize(), 4);
  mg.LoadBrush(dir_.File("one.png").c_str());
  EXPECT_EQ(mg.GetBrushSize(), 4);
  // Extensions in capitals (as Windows programs write them) are read alike.
  std::filesystem::copy_file(cxb, dir_.File("one.CXB"));
  mg.LoadBrush(dir_.File("one.CXB").c_str());
  EXPECT_EQ(mg.GetBrushSize(), 5);
  mg.LoadBrush(write("brushes.ABR", abr).c_str());
  EXPECT_EQ(mg.GetBrushSize(), 8);
}

TEST_F(BrushManager, ImportedBrushesSurviveARestart) {
  auto mg = Start();
  auto abr = FileV6(2, {SampleV6(2, MakePicture(9, 5)), SampleV6(2, MakePicture(12, 12))});
  std::string p = dir_.File("imp.abr");
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(abr.data()),
                                           static_cast<std::streamsize>(abr.size()));
  mg->LoadBrush(p.c_str());
  ASSERT_EQ(mg->GetBrushSize(), 26);
  auto first = std::static_pointer_cast<CXImgBrush>(mg->GetBrushAtIndex(24));
  cv::Mat picture = first->GetOrgBrushData().clone();
  first->SetMinAlpha(30);
  mg->End();
  EXPECT_TRUE(std::filesystem::exists(start_ + "/config/brush_img1.cxb"));
  EXPECT_TRUE(std::filesystem::exists(start_ + "/config/brush_img2.cxb"));

  auto again = Start();
  ASSERT_EQ(again->GetBrushSize(), 26);
  auto back = std::dynamic_pointer_cast<CXImgBrush>(again->GetBrushAtIndex(24));
  ASSERT_TRUE(back);
  EXPECT_EQ(cv::norm(back->GetOrgBrushData(), picture, cv::NORM_INF), 0.0);
  EXPECT_EQ(back->GetMinAlpha(), 30);
  EXPECT_EQ(back->GetOrgRadius(), first->GetOrgRadius());
  EXPECT_EQ(AlertCount(), 0u);
}

TEST_F(BrushManager, ImageBrushEntries) {
  std::string pic = start_ + "/stroke.png";
  cv::Mat img(30, 40, CV_8UC3, cv::Scalar(255, 255, 255));
  img(cv::Rect(5, 5, 10, 10)).setTo(cv::Scalar(0, 0, 0));
  ASSERT_TRUE(cv::imwrite(pic, img));
  WriteList(
      "<cxbrush><brush_group name=\"g\">"
      "<brush type=\"img\" name=\"ok\"><hardness val=\"5\"/><brush_img val=\"stroke.png\"/></brush>"
      "<brush type=\"img\" name=\"gone\"><brush_img val=\"\"/></brush>"
      "<brush type=\"img\" name=\"noval\"><brush_img/></brush>"
      "</brush_group></cxbrush>");
  auto mg = Start();
  ASSERT_EQ(mg->GetBrushSize(), 1);
  auto ok = std::dynamic_pointer_cast<CXImgBrush>(mg->GetBrushAtIndex(0));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->GetOrgRadius(), 20);
  EXPECT_EQ(log_->Count(LOG_LEVEL_1, "brush config xml: brush_img load faild"), 2u);
}

TEST_F(BrushManager, TextureFolder) {
  std::filesystem::create_directories(start_ + "/brush_texture/old");
  std::string paper = start_ + "/brush_texture/paper.png";
  ASSERT_TRUE(cv::imwrite(paper, cv::Mat(256, 256, CV_8UC3, cv::Scalar(40, 40, 40))));
  auto mg = Start();
  std::vector<std::string> names;
  mg->SetBrushTextureComboBox(names);
  EXPECT_EQ(names, (std::vector<std::string>{"old", "paper.png"}));
  EXPECT_EQ(mg->GetBrushTextureIndex("paper.png"), 1);
  EXPECT_EQ(mg->GetBrushTextureIndex("PAPER.PNG"), -1);
  char buf[260] = "untouched";
  mg->GetBrushTexturePath(buf, sizeof buf, -1);
  mg->GetBrushTexturePath(buf, sizeof buf, 2);
  EXPECT_STREQ(buf, "untouched");
  mg->GetBrushTexturePath(buf, sizeof buf, 1);
  EXPECT_EQ(std::filesystem::path(buf), std::filesystem::path(paper));
  auto b = mg->GetBrushAtIndex(0);
  EXPECT_TRUE(b->AddTexture(buf));
  mg->GetBrushTexturePath(buf, sizeof buf, 0);
  EXPECT_FALSE(b->AddTexture(buf));  // a folder is no texture
  EXPECT_EQ(AlertCount("ブラシテクスチャが読み込めませんでした"), 1u);
  mg->GetBrushTexturePath(buf, sizeof buf, 1);
  EXPECT_TRUE(b->AddTexture(buf));
  mg->End();
  // Stored relative to the start folder that holds it, so the folder may move.
  EXPECT_NE(ReadText(list_).find("      <texture path=\"brush_texture/paper.png\"/>\r\n      <hardness"), std::string::npos);
  auto again = Start();
  EXPECT_TRUE(again->GetBrushAtIndex(0)->IsValidTexture());
  EXPECT_FALSE(again->GetBrushAtIndex(1)->IsValidTexture());
}

// A texture that is missing at start (moved, a drive not mounted) stays the
// brush's: the list keeps naming it until the user takes it away.
TEST_F(BrushManager, MissingTextureStaysInTheList) {
  const std::string texture = "<texture path=\"brush_texture/paper.png\"/>";
  WriteList("<cxbrush><brush_group name=\"g\">"
            "<brush type=\"em\" name=\"kept\" radius=\"5\">" + texture + "</brush>"
            "<brush type=\"em\" name=\"removed\" radius=\"5\">" + texture + "</brush>"
            "</brush_group></cxbrush>");
  auto mg = Start();
  ASSERT_EQ(mg->GetBrushSize(), 2);
  EXPECT_EQ(AlertCount("ブラシテクスチャが読み込めませんでした"), 2u);
  EXPECT_FALSE(mg->GetBrushAtIndex(0)->IsValidTexture());
  mg->GetBrushAtIndex(1)->DeleteTexture();  // the user takes it away
  mg->End();
  const std::string text = ReadText(list_);
  const size_t first = text.find(texture);
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(first, text.find("name=\"removed\""));
  EXPECT_EQ(text.find(texture, first + 1), std::string::npos);

  // Once the picture is back, the brush paints with it again.
  ASSERT_TRUE(cv::imwrite(start_ + "/brush_texture/paper.png", cv::Mat(256, 256, CV_8UC3, cv::Scalar(40, 40, 40))));
  auto again = Start();
  EXPECT_TRUE(again->GetBrushAtIndex(0)->IsValidTexture());
  EXPECT_FALSE(again->GetBrushAtIndex(1)->IsValidTexture());
}

// An image brush whose picture does not load is left out of the groups, and
// the list written at End no longer has it: the list as it was is kept first,
// and the user is told once which brushes were left out (an imported brush,
// which has no name, by its picture file). When no backup can be made the
// list is not written over at all, and End says it was not saved.
TEST_F(BrushManager, LeftOutImageBrushesAreKept) {
  const std::string list =
      "<cxbrush><brush_group name=\"g\">"
      "<brush type=\"em\" name=\"round\" radius=\"5\"></brush>"
      "<brush type=\"img\" name=\"paper\"><brush_img val=\"config/brush_img1.cxb\"/></brush>"
      "<brush type=\"img\" name=\"ink\"><brush_img val=\"config/brush_img2.cxb\"/></brush>"
      "<brush type=\"img\" name=\"\"><brush_img val=\"config/brush_img3.cxb\"/></brush>"
      "</brush_group></cxbrush>";
  for (bool backup_blocked : {false, true}) {
    SCOPED_TRACE(backup_blocked ? "no backup possible" : "backup");
    std::filesystem::remove_all(list_ + ".bak");
    if (backup_blocked) std::filesystem::create_directories(list_ + ".bak");  // no file can take its place
    WriteList(list);
    alerts_.clear();
    auto mg = Start();
    EXPECT_EQ(mg->GetBrushSize(), 1);
    ASSERT_EQ(AlertCount(), 1u);
    EXPECT_NE(alerts_[0].find("paper、ink、"), std::string::npos) << alerts_[0];
    EXPECT_NE(alerts_[0].find("brush_img3.cxb"), std::string::npos) << alerts_[0];
    if (!backup_blocked) {
      EXPECT_NE(alerts_[0].find(list_ + ".bak"), std::string::npos) << alerts_[0];
    }
    EXPECT_EQ(mg->End(), !backup_blocked) << "End must say whether the list was saved";
    if (backup_blocked) {
      EXPECT_EQ(ReadText(list_), list);
      continue;
    }
    EXPECT_EQ(ReadText(list_ + ".bak"), list);
    EXPECT_EQ(ReadText(list_).find("paper"), std::string::npos);
    // The next start leaves nothing out: the backup stays as it was.
    alerts_.clear();
    auto again = Start();
    again->End();
    EXPECT_EQ(AlertCount(), 0u);
    EXPECT_EQ(ReadText(list_ + ".bak"), list);
  }
}

// Imported brushes get their picture files only at End. When one cannot be
// written (here: the file system refuses a file that large), the list must
// not name an empty picture, which would drop the brush at the next start:
// the previous list stays and End says it was not saved.
TEST_F(BrushManager, UnwrittenPictureKeepsThePreviousList) {
  Start()->End();
  const std::string previous = ReadText(list_);
  ASSERT_NE(previous.find("プリセット"), std::string::npos);
  ASSERT_LT(previous.size(), 16384u);

  auto mg = Start();
  auto imported = CreateCXImgBrush();
  const std::vector<uint8_t> picture(200 * 200, 255);
  imported->CreateBrush(picture.data(), 200, 200, 8);
  ASSERT_TRUE(imported->HasBrushImg());
  mg->AddBrush(imported);
  mg->GetBrushAtIndex(0)->SetMinAlpha(30);  // a change the failed save cannot keep

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {16384, 16384};  // the list fits, the picture does not
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(mg->End() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "End reported the list saved";
  EXPECT_EQ(ReadText(list_), previous);
  EXPECT_FALSE(std::filesystem::exists(start_ + "/config/brush_img1.cxb"));
}

}  // namespace
