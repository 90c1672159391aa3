// The new-document dialog with its size templates, the file-dialog filters
// and the pen's tilt conversion.

#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include "FileDialogs.h"
#include "GuiFixture.h"
#include "NewFileDialog.h"
#include "PenInput.h"
#include "SizeTemplate.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "canvex/LogCapture.h"

namespace {

using DialogTest = GuiFixture;

TEST(PixelSize, ConversionAndRefusals) {
  struct Case {
    const char* w;
    const char* h;
    int unit;
    const char* res;
    int pw, ph;  // 0 = refused
  };
  const Case cases[] = {
      {"210.000000", "297.000000", kUnitMm, "300", 2480, 3507},
      {"8", "10", kUnitInch, "300", 2400, 3000},
      {"400", "300", kUnitPixel, "", 400, 300},
      {"", "300", kUnitPixel, "", 0, 0},
      {"0", "300", kUnitPixel, "", 0, 0},
      {"400", "0", kUnitPixel, "", 0, 0},
      {"40000", "300", kUnitPixel, "", 0, 0},
      {"10000", "10000", kUnitInch, "300", 0, 0},
      {"210", "297", kUnitMm, "0", 0, 0},
      {"210", "297", kUnitMm, "", 0, 0},
      {"1", "1", kUnitMm, "10", 0, 0},  // under one pixel
      // Fractions of an inch or a millimetre count; a pixel count is whole.
      {"8.5", "11", kUnitInch, "300", 2550, 3300},
      {"2.3", ".5", kUnitInch, "100", 230, 50},
      {"25.4", "12.7", kUnitMm, "100", 100, 50},
      {"100.9", "50.", kUnitPixel, "", 100, 50},
      {".", "50", kUnitPixel, "", 0, 0},
      {"0.4", "50", kUnitPixel, "", 0, 0},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto size = ToPixelSize(c.w, c.h, c.unit, c.res, &error);
    if (c.pw == 0) {
      EXPECT_FALSE(size) << c.w << " x " << c.h;
      EXPECT_FALSE(error.empty());
    } else {
      ASSERT_TRUE(size) << c.w << " x " << c.h << ": " << error;
      EXPECT_EQ(size->width, c.pw);
      EXPECT_EQ(size->height, c.ph);
    }
  }
}

// The four default paper sizes listed, the first (A4, upright) shown.
void ExpectDefaultTemplatesWithA4Shown(NewFileDialog& dlg) {
  ASSERT_EQ(dlg.TemplateBox()->count(), 4);
  EXPECT_EQ(dlg.TemplateBox()->itemText(0), "A4");
  EXPECT_EQ(dlg.TemplateBox()->itemText(3), "B4(JIS)");
  EXPECT_EQ(dlg.WidthEdit()->text(), "210.000000");
  EXPECT_EQ(dlg.HeightEdit()->text(), "297.000000");
  EXPECT_EQ(dlg.UnitBox()->currentText(), "mm");
  EXPECT_EQ(dlg.ResolutionEdit()->text(), "300");
  EXPECT_TRUE(dlg.PortraitButton()->isChecked());
}

TEST_F(DialogTest, DefaultTemplatesAreWrittenAndA4IsShown) {
  const std::string ini = dir_.File("size_template.ini");
  NewFileDialog dlg(engine_.get(), ini);
  dlg.SetShowErrors(false);
  ExpectDefaultTemplatesWithA4Shown(dlg);
  dlg.LandscapeButton()->click();
  dlg.accept();
  ASSERT_TRUE(dlg.GetCreatedFile());
  EXPECT_EQ(dlg.GetCreatedFile()->GetImgSize(), cv::Size(3507, 2480));
}

TEST_F(DialogTest, BadTemplatesAreSkippedAndBadSizesRefused) {
  const std::string ini = dir_.File("size_template.ini");
  WriteAllBytes(ini, [] {
    const std::string s =
        "[general]\nnum_of_template=2\n[template0]\nname=bad\nunit_name=MM\n"
        "[template1]\nname=small\nwidth=64\nheight=32\nunit_name=pixel\n";
    return std::vector<uint8_t>(s.begin(), s.end());
  }());
  NewFileDialog dlg(engine_.get(), ini);
  dlg.SetShowErrors(false);
  ASSERT_EQ(dlg.TemplateBox()->count(), 1);
  EXPECT_EQ(dlg.TemplateBox()->itemText(0), "small");
  // One good template is enough: the file is the user's and stays.
  EXPECT_FALSE(std::filesystem::exists(ini + ".bak"));
  dlg.WidthEdit()->setText("0");
  dlg.accept();
  EXPECT_FALSE(dlg.GetCreatedFile());
  EXPECT_FALSE(dlg.LastError().isEmpty());
  EXPECT_EQ(engine_->GetImgFileCount(), 0u);
}

// A hand-edited template with a negative or huge side is listed as written,
// and OK names what is wrong instead of asking for a size.
TEST_F(DialogTest, ATemplateWithANegativeOrHugeSideIsRefusedSayingWhy) {
  const QString too_small = QStringLiteral("幅と高さは 1 ピクセル以上にしてください。");
  const QString too_large = QStringLiteral("画像が大きすぎます (一辺 30000 ピクセルまで)。");
  struct Case {
    const char* width;
    const char* height;
    const char* unit;
    const char* shown_width;
    QString error;
  };
  const Case cases[] = {
      {"-100", "300", "pixel", "-100.000000", too_small},
      {"400", "-1", "pixel", "400.000000", too_small},
      {"-210", "297", "mm", "-210.000000", too_small},
      // Past what 32 bits hold: no wrap-around into another size.
      {"3000000000", "300", "pixel", "3000000000.000000", too_large},
      {"4294967396", "300", "pixel", "4294967396.000000", too_large},
      {"5000000000", "300", "inch", "5000000000.000000", too_large},
  };
  const std::string ini = dir_.File("size_template.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " " << c.unit);
    const std::string s = std::string("[general]\nnum_of_template=1\n[template0]\nname=hand\nwidth=") + c.width +
                          "\nheight=" + c.height + "\nunit_name=" + c.unit + "\nresolution=300\n";
    WriteAllBytes(ini, std::vector<uint8_t>(s.begin(), s.end()));
    NewFileDialog dlg(engine_.get(), ini);
    dlg.SetShowErrors(false);
    ASSERT_EQ(dlg.TemplateBox()->count(), 1);
    EXPECT_EQ(dlg.WidthEdit()->text(), c.shown_width);
    dlg.accept();
    EXPECT_FALSE(dlg.GetCreatedFile());
    EXPECT_EQ(dlg.LastError(), c.error);
  }
  EXPECT_EQ(engine_->GetImgFileCount(), 0u);
}

// A template written with a fraction, as paper sizes in inches are: the
// page comes out at its size, not at the whole inches.
TEST_F(DialogTest, ATemplateSideWithAFractionKeepsIt) {
  struct Case {
    const char* width;
    const char* height;
    const char* unit;
    const char* shown_width;
    const char* shown_height;
    cv::Size pixels;
  };
  const Case cases[] = {
      {"8.5", "11", "inch", "8.500000", "11.000000", cv::Size(2550, 3300)},
      {"5.5", "8.5", "inch", "5.500000", "8.500000", cv::Size(1650, 2550)},
      {"215.9", "279.4", "mm", "215.900000", "279.400000", cv::Size(2550, 3300)},
      {"-8.5", "11", "inch", "-8.500000", "11.000000", cv::Size()},
  };
  const std::string ini = dir_.File("size_template.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " " << c.unit);
    WriteAll(ini, std::string("[general]\nnum_of_template=1\n[template0]\nname=Letter\nwidth=") + c.width +
                      "\nheight=" + c.height + "\nunit_name=" + c.unit + "\nresolution=300\n");
    NewFileDialog dlg(engine_.get(), ini);
    dlg.SetShowErrors(false);
    ASSERT_EQ(dlg.TemplateBox()->count(), 1);
    EXPECT_EQ(dlg.WidthEdit()->text(), c.shown_width);
    EXPECT_EQ(dlg.HeightEdit()->text(), c.shown_height);
    dlg.accept();
    if (c.pixels.empty()) {
      EXPECT_FALSE(dlg.GetCreatedFile());
      continue;
    }
    ASSERT_TRUE(dlg.GetCreatedFile()) << dlg.LastError().toStdString();
    EXPECT_EQ(dlg.GetCreatedFile()->GetImgSize(), c.pixels);
  }
}

// A template file kept from the original program holds its names in cp932;
// one written here or in a text editor, in UTF-8. Both list as text.
TEST_F(DialogTest, TemplateNamesInCp932OrUtf8ListAsWritten) {
  const std::string ini = dir_.File("size_template.ini");
  WriteAll(ini, "[general]\r\nnum_of_template=3\r\n"
                "[template0]\r\nname=\x82\xCD\x82\xAA\x82\xAB\r\nwidth=100\r\nheight=148\r\nunit_name=mm\r\n"
                "[template1]\r\nname=\xE5\xAF\xBE\xE8\xA9\xB1\r\nwidth=8\r\nheight=10\r\nunit_name=inch\r\n"
                "[template2]\r\nname=\x83\x8C\x83^\x81[ \x82\x60\x82S\r\nwidth=8.5\r\nheight=11\r\nunit_name=inch\r\n");
  NewFileDialog dlg(engine_.get(), ini);
  ASSERT_EQ(dlg.TemplateBox()->count(), 3);
  EXPECT_EQ(dlg.TemplateBox()->itemText(0), QStringLiteral("はがき"));
  EXPECT_EQ(dlg.TemplateBox()->itemText(1), QStringLiteral("対話"));
  EXPECT_EQ(dlg.TemplateBox()->itemText(2), QStringLiteral("レター Ａ４"));
}

// "縦" makes the page upright and "横" lays it down, whatever was checked
// before: a click on the checked button leaves the size alone, and a
// template wider than tall opens as "横".
TEST_F(DialogTest, OrientationButtonsGiveThePageTheirShape) {
  struct Case {
    const char* width;  // the template's
    const char* height;
    const char* clicks;  // 'p' for "縦", 'l' for "横"
    const char* shown_width;
    const char* shown_height;
    bool landscape;  // "横" checked at the end
  };
  const Case cases[] = {
      {"210", "297", "", "210.000000", "297.000000", false},
      {"210", "297", "p", "210.000000", "297.000000", false},
      {"210", "297", "l", "297.000000", "210.000000", true},
      {"210", "297", "ll", "297.000000", "210.000000", true},
      {"210", "297", "lp", "210.000000", "297.000000", false},
      {"210", "297", "lpp", "210.000000", "297.000000", false},
      {"400", "300", "", "400.000000", "300.000000", true},
      {"400", "300", "l", "400.000000", "300.000000", true},
      {"400", "300", "p", "300.000000", "400.000000", false},
      {"500", "500", "lp", "500.000000", "500.000000", false},
  };
  const std::string ini = dir_.File("size_template.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " clicks " << c.clicks);
    WriteAll(ini, std::string("[general]\nnum_of_template=1\n[template0]\nname=page\nwidth=") + c.width +
                      "\nheight=" + c.height + "\nunit_name=pixel\nresolution=72\n");
    NewFileDialog dlg(engine_.get(), ini);
    dlg.show();
    for (const char* k = c.clicks; *k; ++k) {
      QRadioButton* b = *k == 'p' ? dlg.PortraitButton() : dlg.LandscapeButton();
      QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
    }
    EXPECT_EQ(dlg.WidthEdit()->text(), c.shown_width);
    EXPECT_EQ(dlg.HeightEdit()->text(), c.shown_height);
    EXPECT_EQ(dlg.LandscapeButton()->isChecked(), c.landscape);
    EXPECT_EQ(dlg.PortraitButton()->isChecked(), !c.landscape);
  }
}

// Where the template file cannot be written or read, File New still offers
// the usual paper sizes.
TEST_F(DialogTest, TheDefaultTemplatesAreOfferedWhereTheFileCannotBeWritten) {
  WriteAll(dir_.File("plain_file"), "not a folder");
  std::filesystem::create_directories(dir_.File("a_folder/size_template.ini"));
  const std::string paths[] = {
      dir_.File("plain_file/size_template.ini"),  // its folder is a file
      dir_.File("a_folder/size_template.ini"),    // a folder by the file's name
  };
  for (const std::string& ini : paths) {
    SCOPED_TRACE(ini);
    NewFileDialog dlg(engine_.get(), ini);
    dlg.SetShowErrors(false);
    ExpectDefaultTemplatesWithA4Shown(dlg);
    dlg.accept();
    ASSERT_TRUE(dlg.GetCreatedFile()) << dlg.LastError().toStdString();
    EXPECT_EQ(dlg.GetCreatedFile()->GetImgSize(), cv::Size(2480, 3507));
  }
}

// Files that give no template at all, as a damaged or emptied file does.
std::vector<std::vector<uint8_t>> UnusableTemplateFiles() {
  auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  std::vector<uint8_t> noise(400);
  std::mt19937 random(400);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  return {noise, {}, bytes("[general]\nnum_of_template=0\n"),
          bytes("[general]\nnum_of_template=1\n[template0]\nname=bad\nunit_name=MM\n")};
}

TEST_F(DialogTest, ATemplateFileWithNothingUsableIsKeptAsBakAndTheDefaultsShown) {
  const std::string ini = dir_.File("size_template.ini");
  for (const std::vector<uint8_t>& damaged : UnusableTemplateFiles()) {
    SCOPED_TRACE(damaged.size());
    WriteAllBytes(ini, damaged);
    std::filesystem::remove(ini + ".bak");
    LogCapture log;
    {
      NewFileDialog dlg(engine_.get(), ini);
      ASSERT_EQ(dlg.TemplateBox()->count(), 4);
      EXPECT_EQ(dlg.TemplateBox()->itemText(0), "A4");
      EXPECT_EQ(dlg.WidthEdit()->text(), "210.000000");
    }
    EXPECT_EQ(ReadAllBytes(ini + ".bak"), damaged);
    EXPECT_EQ(log.Count(LOG_LEVEL_1, "size template ini file is damaged, kept as " + ini + ".bak"), 1u);
    // Mended for good: the next dialog finds the file whole.
    log.Clear();
    NewFileDialog again(engine_.get(), ini);
    EXPECT_EQ(again.TemplateBox()->count(), 4);
    EXPECT_EQ(log.Count(LOG_LEVEL_1, "damaged"), 0u);
  }
}

TEST_F(DialogTest, TheShippedTemplatesTakeTheDamagedFilesPlaceWhenTheyAreUsable) {
  const std::string ini = dir_.File("config/size_template.ini");
  const std::string shipped = dir_.File("program/size_template.ini");
  std::filesystem::create_directories(dir_.File("config"));
  std::filesystem::create_directories(dir_.File("program"));
  const std::vector<uint8_t> damaged = UnusableTemplateFiles().front();
  struct Case {
    const char* shipped;  // nullptr: none ships
    const char* first;    // the first template offered
  };
  const Case cases[] = {
      {"[general]\nnum_of_template=1\n[template0]\nname=Shipped\nwidth=64\nheight=32\nunit_name=pixel\n",
       "Shipped"},
      {"garbage", "A4"},
      {nullptr, "A4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    std::filesystem::remove(shipped);
    if (c.shipped) WriteAll(shipped, c.shipped);
    WriteAllBytes(ini, damaged);
    const std::vector<SizeTemplate> templates = LoadSizeTemplates(ini, shipped);
    ASSERT_FALSE(templates.empty());
    EXPECT_EQ(templates[0].name, c.first);
    EXPECT_EQ(ReadAllBytes(ini + ".bak"), damaged);
    EXPECT_EQ(ReadSizeTemplates(ini).size(), templates.size());
  }
}

// A user's long list of templates, each under a note: read key by key the
// file held File New for minutes.
TEST_F(DialogTest, AFileOfAThousandTemplatesOpensAtOnce) {
  const std::string ini = dir_.File("size_template.ini");
  std::string text = "[general]\nnum_of_template=1000\n";
  const std::string note = "; " + std::string(200, 'x') + "\n";
  for (int d = 0; d < 1000; ++d) {
    text += "[template" + std::to_string(d) + "]\n" + note + "name=T" + std::to_string(d) +
            "\nwidth=" + std::to_string(d + 1) + "\nheight=32\nunit_name=pixel\nresolution=72\n";
  }
  WriteAll(ini, text);
  const auto start = std::chrono::steady_clock::now();
  NewFileDialog dlg(engine_.get(), ini);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A tenth of a second here; the bound leaves room for a sanitizer build.
  EXPECT_LT(seconds, 10.0);
  ASSERT_EQ(dlg.TemplateBox()->count(), 1000);
  EXPECT_EQ(dlg.TemplateBox()->itemText(999), "T999");
  const std::vector<SizeTemplate> templates = ReadSizeTemplates(ini);
  ASSERT_EQ(templates.size(), 1000u);
  EXPECT_EQ(templates[999].width, 1000);
  EXPECT_EQ(templates[999].resolution, 72);
}

// A template with a name as long as the file keeps (259 bytes: 86 kanji)
// leaves the dialog, and its OK and キャンセル, within the screen; the name
// is still listed whole.
TEST_F(DialogTest, ALongTemplateNameKeepsTheDialogOnTheScreen) {
  const QString name(86, QChar(0x9577));  // 長
  const std::string ini = dir_.File("size_template.ini");
  WriteAll(ini, "[general]\nnum_of_template=2\n[template0]\nname=A4\nwidth=210\nheight=297\nunit_name=mm\n"
                "[template1]\nname=" + name.toStdString() + "\nwidth=100\nheight=100\nunit_name=pixel\n");
  NewFileDialog dlg(engine_.get(), ini);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_TRUE(dlg.TemplateBox()->itemText(1) == name);
  EXPECT_LE(dlg.frameGeometry().width(), dlg.screen()->availableGeometry().width());
}

TEST(FileFilters, ParseAndForceExtension) {
  const auto filters = ParseEngineFilter(
      "Pravelo iamge data(*.pvd)|*.pvd;*.PVD|Photoshop(*.psd)|*.psd|");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(ForcedExtension(filters[0]), "pvd");
  EXPECT_EQ(QtFilterEntry(filters[0]), "Pravelo iamge data(*.pvd) (*.pvd *.PVD)");
  EXPECT_EQ(ForceExtension("/tmp/x/cat.png", "pvd"), "/tmp/x/cat.pvd");
  EXPECT_EQ(ForceExtension("/tmp/x.d/cat", "pvd"), "/tmp/x.d/cat.pvd");
  EXPECT_EQ(ForceExtension("/tmp/x/cat.jpg", ""), "/tmp/x/cat.jpg");
  EXPECT_TRUE(ParseEngineFilter("").empty());
  EXPECT_TRUE(ParseEngineFilter("no bars").empty());
}

// A bare name starts in the last folder used, else in the pictures folder
// (home without one), never in the working directory; a path keeps its folder.
TEST(FileDialogStart, LastFolderThenPicturesThenHome) {
  const std::string home = testing::TempDir() + "dialog_home";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  const QByteArray old_home = qgetenv("HOME"), old_config = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", QByteArray::fromStdString(home));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home + "/.config"));

  EXPECT_EQ(DialogStartPath("untitled", ""), home + "/untitled");
  std::filesystem::create_directories(home + "/Pictures");
  EXPECT_EQ(DialogStartPath("untitled", ""), home + "/Pictures/untitled");
  EXPECT_EQ(DialogStartPath("", ""), home + "/Pictures");
  EXPECT_EQ(DialogStartPath("cat.pvd", "/srv/art"), "/srv/art/cat.pvd");
  EXPECT_EQ(DialogStartPath("/tmp/x/cat.pvd", "/srv/art"), "/tmp/x/cat.pvd");

  RememberDialogFolder("/srv/art/2026/cat.psd");
  EXPECT_EQ(DialogStartPath("untitled"), "/srv/art/2026/untitled");
  RememberDialogFolder("relative.pvd");  // not a folder to go back to
  EXPECT_EQ(DialogStartPath("untitled"), "/srv/art/2026/untitled");

  qputenv("HOME", old_home);
  qputenv("XDG_CONFIG_HOME", old_config);
}

// The azimuth as a tablet gives it: clockwise from the tablet's top, so a
// pen leaning right is a quarter turn and one leaning towards the user (Qt's
// y tilt positive) half a turn. Qt's tilts of azimuth a and altitude h are
// atan(sin a / tan h) and -atan(cos a / tan h): each case goes there and back.
TEST(PenTilt, AnglesFromTilt) {
  constexpr double kPi = std::numbers::pi;
  double az = -1, alt = -1;
  PenInput::TiltToAngles(0, 0, &az, &alt);
  EXPECT_EQ(az, 0.0);
  EXPECT_DOUBLE_EQ(alt, kPi / 2);
  const struct {
    double x_tilt, y_tilt, azimuth, altitude;
  } cases[] = {
      {0, -45, 0, kPi / 4},            // leaning to the top
      {45, 0, kPi / 2, kPi / 4},       // to the right
      {0, 45, kPi, kPi / 4},           // towards the user
      {-45, 0, 3 * kPi / 2, kPi / 4},  // to the left
      {30, 30, 3 * kPi / 4, std::atan(1 / std::hypot(std::tan(kPi / 6), std::tan(kPi / 6)))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x_tilt << ", " << c.y_tilt);
    PenInput::TiltToAngles(c.x_tilt, c.y_tilt, &az, &alt);
    EXPECT_NEAR(az, c.azimuth, 1e-12);
    EXPECT_NEAR(alt, c.altitude, 1e-12);
    const double back_x = std::atan(std::sin(az) / std::tan(alt)) * 180 / kPi;
    const double back_y = -std::atan(std::cos(az) / std::tan(alt)) * 180 / kPi;
    EXPECT_NEAR(back_x, c.x_tilt, 1e-9);
    EXPECT_NEAR(back_y, c.y_tilt, 1e-9);
  }
}

}  // namespace
