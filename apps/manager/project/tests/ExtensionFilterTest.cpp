#include <gtest/gtest.h>

#include "apps/manager/project/ExtensionFilter.h"

namespace {

TEST(ExtensionFilter, MasksAndNames) {
  const struct {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"a.mp3", "mp*", true},      {"a.mpc", "mp*", true}, {"a.mp", "mp*", false},   {"a.mp3", "m?3", true},
      {"a.MP3", "mp3", true},      {"a.mp3", "MP3", true}, {"mp3", "mp3", false},    {"a.b.mp3", "mp3", true},
      {"a.mp3.txt", "mp3", false}, {"a.", "*", false},     {"a.mp33", "mp3", false},
  };
  for (const auto& c : cases) {
    TExtensionFilter f;
    f.RegisterExtension(QString::fromLatin1(c.mask), {}, MakeExtensionTypes({3}), nullptr, false);
    EXPECT_EQ(f.Matches(QString::fromLatin1(c.name)), c.matches) << c.name << " / " << c.mask;
  }
}

TEST(ExtensionFilter, TypesGroupsAndDisabledEntries) {
  TExtensionFilter f;
  int tag = 0;
  TExtensiongroup* audio = f.RegisterExtensiongroup(QStringLiteral("Audio"), &tag);
  f.RegisterExtension(QStringLiteral("mp3"), QStringLiteral("first"), MakeExtensionTypes({3}), audio, false);
  f.RegisterExtension(QStringLiteral("avi"), {}, MakeExtensionTypes({2}), nullptr, false);
  EXPECT_TRUE(f.Matches(QStringLiteral("x.mp3"), MakeExtensionTypes({2, 3}), &tag));
  EXPECT_FALSE(f.Matches(QStringLiteral("x.avi"), MakeExtensionTypes({2, 3}), &tag));
  EXPECT_TRUE(f.Matches(QStringLiteral("x.avi"), MakeExtensionTypes({2}), nullptr));
  EXPECT_EQ(f.GetExtensionTypes(QStringLiteral("x.MP3")), MakeExtensionTypes({3}));
  f.FindExtensionEntry(QStringLiteral("MP3"))->Enabled = false;
  EXPECT_FALSE(f.Matches(QStringLiteral("x.mp3")));
  EXPECT_TRUE(f.GetExtensionTypes(QStringLiteral("x.mp3")).none());
}

TEST(ExtensionFilter, RegisteringTwiceCountsGroupMembers) {
  TExtensionFilter f;
  TExtensiongroup* a = f.RegisterExtensiongroup(QStringLiteral("A"), nullptr);
  TExtensiongroup* b = f.RegisterExtensiongroup(QStringLiteral("B"), nullptr);
  f.RegisterExtension(QStringLiteral("mp3"), QStringLiteral("first"), MakeExtensionTypes({3}), a, false);
  f.RegisterExtension(QStringLiteral("mp3"), QStringLiteral("second"), MakeExtensionTypes({3}), a, false);
  EXPECT_EQ(f.FindExtensionEntry(QStringLiteral("mp3"))->Description, QStringLiteral("first"));
  EXPECT_EQ(a->Count, 1);
  f.RegisterExtension(QStringLiteral("MP3"), QStringLiteral("second"), MakeExtensionTypes({3}), b, true);
  EXPECT_EQ(a->Count, 0);
  EXPECT_EQ(b->Count, 1);
  EXPECT_EQ(f.ext_count(), 1);
  f.UnregisterExtensiongroup(QStringLiteral("b"));
  EXPECT_EQ(f.group_count(), 1);
  EXPECT_EQ(f.FindExtensionEntry(QStringLiteral("mp3"))->Extensiongroup, nullptr);
  // A group found by description takes the new Opaque.
  int tag = 0;
  EXPECT_EQ(f.RegisterExtensiongroup(QStringLiteral("a"), &tag), a);
  EXPECT_EQ(f.FindExtensiongroup(static_cast<const void*>(&tag)), a);
  EXPECT_EQ(f.FindExtensiongroup(static_cast<const void*>(nullptr)), nullptr);
}

TEST(ExtensionFilter, BuildExtFilterTexts) {
  TExtensionFilter f;
  TExtensiongroup* g = f.RegisterExtensiongroup(QStringLiteral("Audio"), nullptr);
  f.RegisterExtension(QStringLiteral("mp3"), QStringLiteral("MP3 (Mpeg-1 Layer 3)"), MakeExtensionTypes({3}), g, false);
  f.RegisterExtension(QStringLiteral("wav"), QStringLiteral("WAV (Wave)"), MakeExtensionTypes({3}), g, false);
  f.RegisterExtension(QStringLiteral("avi"), {}, MakeExtensionTypes({9}), nullptr, false);
  EXPECT_EQ(f.BuildExtFilter(MakeExtensionTypes({3}), fstNone,
                             {foIncludeAll, foIncludeAnyFiles, foCompactByGroup, foIncludeExtension}, nullptr),
            QStringLiteral("All supported files|*.mp3; *.wav|Audio (*.mp3; *.wav)|*.mp3; *.wav|Any files (*.*)|*.*"));
  // Without the extension template the texts carry no mask; one pair per entry, sorted.
  EXPECT_EQ(f.BuildExtFilter(MakeExtensionTypes({3}), fstDescription, {}, nullptr),
            QStringLiteral("MP3 (Mpeg-1 Layer 3)|*.mp3|WAV (Wave)|*.wav"));
  // An empty set means 1 to 4: the type-9 entry stays out; an entry without types is in.
  f.RegisterExtension(QStringLiteral("txt"), {}, {}, nullptr, false);
  EXPECT_EQ(f.BuildExtFilter({}, fstExtension, {foIncludeAll}, nullptr),
            QStringLiteral("All supported files|*.mp3; *.txt; *.wav|MP3 (Mpeg-1 Layer 3)|*.mp3|WAV (Wave)|*.wav|"
                           "txt files|*.txt"));
}

TEST(ExtensionFilter, QtDialogForm) {
  EXPECT_EQ(
      QtFileDialogFilter(QStringLiteral("All|*.mp3; *.wav|Audio (*.mp3; *.wav)|*.mp3; *.wav|Any files (*.*)|*.*")),
      QStringLiteral("All (*.mp3 *.wav);;Audio (*.mp3 *.wav);;Any files (*.*)"));
}

}  // namespace
