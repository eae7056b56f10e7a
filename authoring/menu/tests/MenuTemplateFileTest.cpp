// Template files: the round trip of the test template, preview and full loads, broken
// files, and copying a template with its files (also a hostile one).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "authoring/menu/HbtIniFile.h"
#include "authoring/menu/MenuStorage.h"
#include "authoring/menu/MenuTemplate.h"
#include "dvd/subtitlestyle/TypeSettingList.h"

namespace {

// The macro has to expand to a string literal, since QStringLiteral accepts nothing else.
// kTemplateFile is built from this constant, so the two definitions must stay in this order:
// globals of one source file are initialized from top to bottom.
const QString kTemplateDir = QStringLiteral(FENWIX_MENU_TEMPLATE_DIR);
const QString kTemplateFile = kTemplateDir + QStringLiteral("/demo.hbt");

// A file that cannot be opened reads as an empty array, so a copy that was never written shows up
// as a mismatch against the non-empty original.
QByteArray ReadAll(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. The parent folder is
// made first, as QFile does not create folders, and the file is closed on leaving, so its bytes
// are on hand for the load that follows.
void WriteAll(const QString& name, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(name).absolutePath());
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// EXPECT_TRUE is used because ASSERT_TRUE cannot return from a function with a result. After a
// failed load the caller still gets the object, and its own checks on the contents decide.
std::unique_ptr<TMenu_Template> LoadDemo(bool preview = false) {
  auto t = std::make_unique<TMenu_Template>();
  t->file_name = kTemplateFile;
  EXPECT_TRUE(t->LoadFromFile(preview)) << t->LastError().toStdString();
  return t;
}

}  // namespace

TEST(MenuTemplateFile, RoundTripGivesEqualTreesAndEqualBytes) {
  auto t = LoadDemo();
  ASSERT_EQ(t->pages().Count(), 8);
  EXPECT_EQ(t->Path(), kTemplateDir + QLatin1Char('/'));
  // Paths are absolute after a load, under the template's own folder.
  EXPECT_EQ(t->pages().Items(0)->blocks().Items(0)->Gfx().Items(0)->value(), kTemplateDir + "/pics/still.png");

  QTemporaryDir dir;
  TMenu_Template saved;
  saved.Assign(*t);
  // The loaded paths are absolute under the demo folder. They are cut back to relative ones while
  // Path() still names that folder, before SetPath moves the copy to the temporary one. The byte
  // comparison below depends on this, as the demo file holds relative paths.
  saved.make_path_relative(saved.Path());
  saved.SetPath(dir.path() + QLatin1Char('/'));
  saved.file_name = dir.filePath(QStringLiteral("copy.hbt"));
  ASSERT_TRUE(saved.SaveToFile());
  EXPECT_EQ(ReadAll(saved.file_name), ReadAll(kTemplateFile)) << saved.file_name.toStdString();

  TMenu_Template again;
  again.file_name = saved.file_name;
  ASSERT_TRUE(again.LoadFromFile(false)) << again.LastError().toStdString();
  // Each tree was loaded from its own folder, so its absolute paths differ from the other's. Both
  // are made relative before the comparison, which would otherwise fail on the paths alone.
  again.make_path_relative(again.Path());
  t->make_path_relative(t->Path());
  EXPECT_TRUE(PublishedEqual(again, *t));
  // The compare sees a change deep in the tree.
  again.pages().Items(2)->blocks().Items(3)->Gfx().Items(1)->SetTop(91);
  EXPECT_FALSE(PublishedEqual(again, *t));
}

// The tree is written to an ini object in memory and its sections are inspected directly. The
// second half sends awkward text through Write, Serialize, Parse and Read without touching the
// disk.
TEST(MenuTemplateFile, DefaultsAreNotWrittenAndEnumerationsGoByName) {
  TMenu_Template t;
  TMenu_Scene* page = t.pages().Add();
  page->style = MNUS_CHAPTER;
  TMenu_Graphic* g = page->blocks().Add()->Gfx().Add();
  g->Setgfx_type(GT_VIDEO);
  TMenu_Button* b = page->buttons().Add();
  b->Setlocation(ML_PLAY_CHAPTER);
  THbtIniFile ini;
  menu_storage::Write(ini, t, QStringLiteral("HBT"));
  // Section names follow the nesting of the objects: the property name of each collection, then
  // Item and an index from 0, joined by backslashes.
  const auto* gs = ini.Find(QStringLiteral("HBT\\pages\\Item0\\blocks\\Item0\\Gfx\\Item0"));
  ASSERT_NE(gs, nullptr);
  EXPECT_EQ(gs->Find(QStringLiteral("gfx_type"))->Value, "GT_VIDEO");
  for (const char* key : {"align_group", "Alpha", "src_loop", "Location", "customizable"})
    EXPECT_EQ(gs->Find(QString::fromLatin1(key)), nullptr) << key;
  EXPECT_NE(gs->Find(QStringLiteral("name")), nullptr);  // no default: always written
  const auto* bs = ini.Find(QStringLiteral("HBT\\pages\\Item0\\buttons\\Item0"));
  EXPECT_EQ(bs->Find(QStringLiteral("location"))->Value, "ML_PLAY_CHAPTER");
  // A value of 0 is written for navh_index, so being zero is not enough for a property to be left
  // out.
  EXPECT_EQ(bs->Find(QStringLiteral("navh_index"))->Value, "0");
  EXPECT_EQ(bs->Find(QStringLiteral("tx_index")), nullptr);
  EXPECT_EQ(ini.Find(QStringLiteral("HBT\\pages\\Item0"))->Find(QStringLiteral("style"))->Value, "MNUS_CHAPTER");

  // Values that a line would not keep survive the file.
  TMenu_Template r;
  TMenu_Graphic* text = r.pages().Add()->blocks().Add()->Gfx().Add();
  // Leading and trailing blanks, a line break, quotes and a backslash each mean something to a
  // line-based format. The value comes back unchanged only if writing and parsing agree on quoting
  // and escaping.
  text->Setvalue(QStringLiteral("  two\nlines \"quoted\" \\ end "));
  THbtIniFile out;
  menu_storage::Write(out, r, QStringLiteral("HBT"));
  THbtIniFile in;
  ASSERT_TRUE(in.Parse(out.Serialize(), QStringLiteral("x.hbt"))) << in.Error().toStdString();
  TMenu_Template back;
  QString error;
  ASSERT_TRUE(menu_storage::Read(in, back, QStringLiteral("HBT"), {}, error));
  EXPECT_EQ(back.pages().Items(0)->blocks().Items(0)->Gfx().Items(0)->value(), text->value());
  // Nothing set align_group, and an untouched one is not written, as checked above. The -1
  // therefore comes from the newly made object and not from the text.
  EXPECT_EQ(back.pages().Items(0)->blocks().Items(0)->Gfx().Items(0)->align_group(), -1);
}

// A preview load brings in names and type settings but no pages, and the same object can then be
// loaded in full. Names alone satisfy a preview, while a full load fails without pages.
TEST(MenuTemplateFile, PreviewLoadsNamesAndFullLoadNeedsPages) {
  auto preview = LoadDemo(true);
  EXPECT_EQ(preview->pages().Count(), 0);
  EXPECT_EQ(preview->localized_names().Count(), 2);
  EXPECT_EQ(preview->TypeSettings().Count(), 2);
  preview->locale = 1036;
  EXPECT_EQ(preview->friendly_name(), QStringLiteral("Dégradé bleu"));
  EXPECT_EQ(preview->thumbnail(), kTemplateDir + "/pics/thumb.png");
  // The full load keeps the styles already there.
  preview->TypeSettings().Items(0)->SetName(QStringLiteral("kept"));
  ASSERT_TRUE(preview->LoadFromFile(false));
  EXPECT_EQ(preview->pages().Count(), 8);
  EXPECT_EQ(preview->TypeSettings().Items(0)->Name(), "kept");

  QTemporaryDir dir;
  const QString names = dir.filePath(QStringLiteral("names.hbt"));
  // One name and no pages section: enough for the preview load below, too little for the full one.
  WriteAll(names, "[HBT\\localized_names]\nCount=1\n[HBT\\localized_names\\Item0]\ntemplate_name=x\n");
  TMenu_Template t;
  t.file_name = names;
  EXPECT_TRUE(t.LoadFromFile(true));
  EXPECT_FALSE(t.LoadFromFile(false));

  TMenu_Template empty;
  // Reading the name or thumbnail of a template without names adds a blank entry. The count is 1
  // after both calls, so the second one finds the entry of the first and adds no other.
  EXPECT_EQ(empty.friendly_name(), QString());
  EXPECT_EQ(empty.thumbnail(), QString());
  EXPECT_EQ(empty.localized_names().Count(), 1);  // the blank name it added
}

TEST(MenuTemplateFile, BrokenTemplatesNameTheFileAndLine) {
  // The text is the whole content of a template file. The error is the part of the message that
  // follows the file name, starting with the line number, counted from 1.
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"[HBT]\nFirst=maybe\n", ":2: \"maybe\" is not a value of First"},
      {"[HBT\\pages]\nCount=10001\n", ":2: the count \"10001\" is not one of 0 to 10000"},
      {"[HBT\\pages]\nCount=-1\n", ":2: the count"},
      {"[HBT\\pages]\nCount=1\n[HBT\\pages\\Item0]\nstyle=MNUS_NOPE\n", ":4: \"MNUS_NOPE\" is not a value of style"},
      {"[HBT\\pages]\nCount=1\n[HBT\\pages\\Item0]\nWidth=99999999999\n",
       ":4: \"99999999999\" is not a value of Width"},
      {"[HBT]\n[HBT]\n", ":2: the section [HBT] appears twice"},
      {"First=True\n", ":1: a value outside any section"},
      {"[HBT\nFirst=True\n", ":1: a section name needs a closing"},
      {"[HBT]\nno equals sign\n", ":2: a line without \"=\""},
      {"[HBT]\nFirst=True\nFirst=False\n", ":3: the value First appears twice"},
      {"[HBT]\nFirst=\"open\n", ":2: a quoted value is broken"},
      {"[HBT]\nFirst=\xff\xfe\n", ":2: the line is not UTF-8 text"},
      {"[HBT\\TypeSettings]\nCount=1\n[HBT\\TypeSettings\\Item0]\nAlign=NOWHERE\n",
       ":4: \"NOWHERE\" is not a value of Align"},
  };
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("broken.hbt"));
  for (const Case& c : cases) {
    // The same file serves every case. Opening it with WriteOnly truncates it, so nothing of a
    // longer earlier text remains to shift the result.
    WriteAll(name, c.text);
    TMenu_Template t;
    QStringList shown;
    t.Reporter = [&shown](const QString& m) { shown << m; };
    t.file_name = name;
    EXPECT_FALSE(t.LoadFromFile(false)) << c.text;
    // This check and the next together fix the form of the message: file name, colon, line number,
    // colon, reason.
    EXPECT_TRUE(t.LastError().startsWith(name + QLatin1Char(':'))) << t.LastError().toStdString();
    EXPECT_TRUE(t.LastError().contains(QString::fromLatin1(c.error))) << t.LastError().toStdString();
    // One failed load gives exactly one report, with the same text as LastError().
    EXPECT_EQ(shown, QStringList{t.LastError()});
    // The style and Width cases fail inside a page that the count had already announced, and even
    // then no page may be left behind.
    EXPECT_EQ(t.pages().Count(), 0);
  }
  // Too many objects in all: every count is in range, their product is not.
  QByteArray many = "[HBT\\pages]\nCount=10000\n";
  // Thirty pages ask for 10000 blocks each, 300000 in all, on top of the 10000 pages. The text
  // itself stays tiny because the items have no sections, so the limit has to work on the
  // announced counts and not on the file size.
  for (int i = 0; i < 30; ++i) many += "[HBT\\pages\\Item" + QByteArray::number(i) + "\\blocks]\nCount=10000\n";
  WriteAll(name, many);
  TMenu_Template t;
  t.file_name = name;
  EXPECT_FALSE(t.LoadFromFile(false));
  EXPECT_TRUE(t.LastError().contains(QStringLiteral("more than 200000 objects"))) << t.LastError().toStdString();
}

TEST(MenuTemplateFile, CopyTemplateCopiesEachFileToItsOwnPlace) {
  QTemporaryDir dir;
  auto t = LoadDemo();
  QStringList shown;
  // Set after the load, so the list holds only what the copying reports.
  t->Reporter = [&shown](const QString& m) { shown << m; };
  const QString dest = dir.filePath(QStringLiteral("copied"));
  ASSERT_TRUE(t->CopyTemplate(dest)) << shown.join('\n').toStdString();
  EXPECT_TRUE(shown.isEmpty());
  for (const char* f : {"pics/still.png", "pics/thumb.png", "audio/music.mp2"})
    EXPECT_EQ(ReadAll(dest + "/" + f), ReadAll(kTemplateDir + "/" + f)) << f;
  // The loaded template has absolute paths, yet the copied file equals the original byte for byte,
  // so the copy must be written with relative paths again.
  EXPECT_EQ(ReadAll(dest + "/demo.hbt"), ReadAll(kTemplateFile));
  // The list holds the full paths of the copied files in sorted order, without filelist.txt
  // itself. SkipEmptyParts drops the empty piece after a final line break.
  const QStringList list = QString::fromUtf8(ReadAll(dest + "/filelist.txt")).split('\n', Qt::SkipEmptyParts);
  EXPECT_EQ(list, (QStringList{dest + "/audio/music.mp2", dest + "/demo.hbt", dest + "/pics/still.png",
                               dest + "/pics/thumb.png"}));
}

// Two of the four pictures lie outside the template's folder. They must be reported and left out,
// while the two inside are still copied and everything around the target stays as it was.
TEST(MenuTemplateFile, HostileTemplateCopiesNothingOutsideItsTarget) {
  QTemporaryDir dir;
  const QString src = dir.filePath(QStringLiteral("src"));
  const QString secret = dir.filePath(QStringLiteral("secret.png"));
  WriteAll(src + "/pics/a.png", "picture a");
  WriteAll(src + "/Pics/B.png", "picture b");
  WriteAll(secret, "original secret");
  // ".." out of the target, an absolute path, names that sort differently by case, and a
  // thumbnail that points back at the template file itself.
  WriteAll(src + "/evil.hbt",
           "[HBT\\localized_names]\nCount=1\n[HBT\\localized_names\\Item0]\nThumbnail=evil.hbt\n"
           "[HBT\\pages]\nCount=1\n[HBT\\pages\\Item0\\blocks]\nCount=1\n"
           "[HBT\\pages\\Item0\\blocks\\Item0\\Gfx]\nCount=4\n"
           "[HBT\\pages\\Item0\\blocks\\Item0\\Gfx\\Item0]\ngfx_type=GT_BITMAP\nvalue=../x/outside.png\n"
           "[HBT\\pages\\Item0\\blocks\\Item0\\Gfx\\Item1]\ngfx_type=GT_BITMAP\nvalue=" +
               secret.toUtf8() +
               "\n"
               "[HBT\\pages\\Item0\\blocks\\Item0\\Gfx\\Item2]\ngfx_type=GT_BITMAP\nvalue=pics/a.png\n"
               "[HBT\\pages\\Item0\\blocks\\Item0\\Gfx\\Item3]\ngfx_type=GT_BITMAP\nvalue=Pics/B.png\n");
  // The file named by the ".." path really exists, so its refusal cannot be put down to a missing
  // source.
  WriteAll(dir.filePath(QStringLiteral("x/outside.png")), "outside");
  TMenu_Template t;
  t.file_name = src + "/evil.hbt";
  // Outside paths do not make the load fail; they are turned down only when the template is
  // copied.
  ASSERT_TRUE(t.LoadFromFile(false)) << t.LastError().toStdString();
  QStringList shown;
  t.Reporter = [&shown](const QString& m) { shown << m; };
  const QString dest = dir.filePath(QStringLiteral("target/deeper"));
  // A refused file makes the result false but does not stop the rest, as the two pictures checked
  // below show.
  EXPECT_FALSE(t.CopyTemplate(dest));
  EXPECT_EQ(ReadAll(secret), "original secret");
  EXPECT_EQ(ReadAll(dest + "/pics/a.png"), "picture a");
  EXPECT_EQ(ReadAll(dest + "/Pics/B.png"), "picture b");
  const QStringList everything = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  EXPECT_EQ(everything, (QStringList{"secret.png", "src", "target", "x"}));
  // Taken from the target folder, "../x/outside.png" would land in target/x. Finding only "deeper"
  // here shows that no such folder was made.
  EXPECT_EQ(QDir(dir.filePath("target")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"deeper"});
  // One message for each outside picture. The thumbnail that names the template file adds none.
  EXPECT_EQ(shown.size(), 2) << shown.join('\n').toStdString();
  for (const QString& m : shown) EXPECT_TRUE(m.contains(QStringLiteral("outside"))) << m.toStdString();
}

TEST(MenuTemplateFile, EstimatedDurations) {
  TMenu_Template t;
  // Appends a page with its duration and the given number of buttons per location. Pages pile up
  // in t from call to call, so each expectation below depends on all pages added before it.
  const auto page = [&t](EMenuStyle style, int64_t duration,
                         std::initializer_list<std::pair<EMenuLocation, int>> buttons) {
    TMenu_Scene* p = t.pages().Add();
    p->style = style;
    p->Setdurations(0, duration, 0);
    for (auto [location, count] : buttons)
      for (int i = 0; i < count; ++i) p->buttons().Add()->Setlocation(location);
    return p;
  };
  EXPECT_EQ(t.Estimate_duration(20, 2, 2), 0);
  page(MNUS_ROOT, 1'000'000, {});
  page(MNUS_CHAPTER, 10'000'000, {{ML_PLAY_CHAPTER, 6}});
  page(MNUS_CHAPTER, 100'000'000, {{ML_PLAY_CHAPTER, 6}});
  // Twenty chapters at 6 buttons a page need 4 pages, each counted with the length of the first
  // chapter page, plus the root page. The second chapter page, ten times as long, does not enter
  // the sum.
  EXPECT_EQ(t.Estimate_duration(20, 0, 0), 4 * 10'000'000 + 1'000'000);
  // A single chapter needs no chapter page, which leaves the root page alone.
  EXPECT_EQ(t.Estimate_duration(1, 1, 0), 1'000'000);
  EXPECT_EQ(t.Estimate_duration(7, 5, 5), 2 * 10'000'000 + 1'000'000);  // no settings page: no audio pages
  page(MNUS_SETTINGS, 1000'000'000, {{ML_SET_AUD, 2}, {ML_SET_STT, 2}});
  // Three audio streams at 2 buttons a page take 2 settings pages. The one subtitle stream fits on
  // those and adds no third.
  EXPECT_EQ(t.Estimate_duration(1, 3, 1), 2 * 1000'000'000LL + 1'000'000);
  // Episode buttons only off the title pages: the estimate ends.
  EXPECT_EQ(t.Estimate_VMG_menus_duration(3), 0);
  page(MNUS_TRANSITION, 3, {{ML_PLAY_EPISODE, 2}});
  EXPECT_EQ(t.Estimate_VMG_menus_duration(3), 0);
  page(MNUS_TITLE, 50, {{ML_PLAY_EPISODE, 2}});
  // Three episodes at 2 buttons a page take 2 title pages of 50 each; two episodes fit on one. The
  // transition page's length of 3 appears in neither result.
  EXPECT_EQ(t.Estimate_VMG_menus_duration(3), 100);
  EXPECT_EQ(t.Estimate_VMG_menus_duration(2), 50);
}
