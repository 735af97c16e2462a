/*
 * Checks how Preferences are read from a key and value store, written back as texts, and started
 * from defaults. ReadPreferences asks for each key through a lookup function, and PreferenceTexts
 * gives the pairs to store. The tests join the two through a fake store. A missing key gives the
 * default, while a value that cannot be read leaves the item as the caller had it, so what a
 * Preferences object holds before reading matters.
 */
#include "viewer/preferences.h"

#include "base/ascii.h"

#include <gtest/gtest.h>

#include <map>

namespace qm {
namespace {

// A store of texts whose keys compare without case, as the real one does.
struct FakeStore {
    // Keys are held in lower case, so a test that indexes this map directly has to use the
    // lower-case form.
    std::map<std::string, std::string> values;

    static std::string lower(std::string_view k)
    {
        std::string s(k);
        for (char& c : s)
            c = AsciiLower(c);
        return s;
    }
    void set(std::string_view k, std::string v) { values[lower(k)] = std::move(v); }
    // The returned function keeps a pointer to this store, so the store must outlive it.
    PreferenceLookup lookup() const
    {
        return [this](std::string_view k) -> std::optional<std::string> {
            auto it = values.find(lower(k));
            if (it == values.end())
                return std::nullopt;
            return it->second;
        };
    }
};

TEST(Preferences, AnEmptyStoreGivesTheDefaults)
{
    FakeStore store;
    Preferences p;
    // These differ from the defaults on purpose, to show that missing keys reset them.
    p.showHtml = false;
    p.split = 5;
    ReadPreferences(store.lookup(), "/opt/q", '.', p);
    EXPECT_EQ(p, DefaultPreferences("/opt/q"));
    EXPECT_EQ(p.fontName, "\xE5\xAE\x8B\xE4\xBD\x93");
    EXPECT_EQ(p.fontSize, 12);
    EXPECT_TRUE(p.addFileInSub && p.showHtml && p.dragSameLevel);
    EXPECT_FALSE(p.drag || p.fontBold);
    EXPECT_EQ(p.lineEnds, LineEndChoice::AsEachFileHasThem);
    EXPECT_EQ(p.split, 2700);
    EXPECT_EQ(p.windowState, kWindowMaximized);
    EXPECT_EQ(p.BOIPath, "/opt/q");
}

TEST(Preferences, WrittenAndReadBack)
{
    Preferences p = DefaultPreferences("/opt/q");
    p.fontName = "DejaVu Sans Mono";
    p.fontSize = 10.5;
    p.fontBold = true;
    p.fontUnderline = true;
    p.addFileInSub = false;
    p.drag = true;
    p.BOIPath = "/home/u/docs/";
    p.DataPath = "/home/u/data, old/";
    p.split = 3100.5;
    p.DefBrowse = "/usr/bin/my viewer";
    p.windowState = kWindowNormal;
    p.lineEnds = LineEndChoice::WindowsCrLf;
    p.jobs = 4;
    // Reading must use the same separator as writing: 10.5 is stored as "10,5" under a comma. The
    // split of 3100.5 takes the same round trip.
    for (char sep : {'.', ','}) {
        FakeStore store;
        std::vector<std::string> keys;
        for (const auto& [k, v] : PreferenceTexts(p, "/work", sep)) {
            store.set(k, v);
            keys.push_back(k);
        }
        // The comparison is exact, so adding, renaming or moving a key in PreferenceTexts means
        // changing this list too.
        const std::vector<std::string> order = {"fontname", "fontsize", "fontbold", "fonti", "fontu",
                                                "AddSon", "AFSon", "DealHtml", "Drag", "Split",
                                                "WndStyle", "DefBrowse", "LastDir", "BOIPath",
                                                "DataPath", "LineEnds", "Jobs"};
        EXPECT_EQ(keys, order);
        EXPECT_EQ(store.values["afson"], "False");
        // LastDir comes from the second argument of PreferenceTexts and not from p.
        EXPECT_EQ(store.values["lastdir"], "/work");
        EXPECT_EQ(store.values["fontsize"], sep == ',' ? "10,5" : "10.5");
        // Starting from another folder's defaults makes a path that was not read back show up as a
        // difference.
        Preferences back = DefaultPreferences("/elsewhere");
        ReadPreferences(store.lookup(), "/elsewhere", sep, back);
        EXPECT_EQ(back, p) << sep;
    }
}

TEST(Preferences, TheLineEndChoiceAndTheOlderUnixLinesKey)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> stored;
        LineEndChoice expected;
    };
    // LineEnds is read without regard to case or outer blanks, and it wins when UnixLines is
    // stored as well.
    const Case cases[] = {
        {{}, LineEndChoice::AsEachFileHasThem},
        {{{"LineEnds", "LF"}}, LineEndChoice::UnixLf},
        {{{"LineEnds", " crlf "}}, LineEndChoice::WindowsCrLf},
        {{{"LineEnds", "Auto"}, {"UnixLines", "True"}}, LineEndChoice::AsEachFileHasThem},
        // written before the three items: True forced LF, False was the only other way
        {{{"UnixLines", "True"}}, LineEndChoice::UnixLf},
        {{{"UnixLines", "False"}}, LineEndChoice::AsEachFileHasThem},
        {{{"LineEnds", "sometimes"}}, LineEndChoice::WindowsCrLf}, // unreadable: the item stays
    };
    for (const Case& c : cases) {
        FakeStore store;
        for (const auto& [k, v] : c.stored)
            store.set(k, v);
        Preferences p;
        // Starts away from the default, so a reset to the default and an untouched item give
        // different results.
        p.lineEnds = LineEndChoice::WindowsCrLf;
        ReadPreferences(store.lookup(), "/opt/q", '.', p);
        EXPECT_EQ(p.lineEnds, c.expected) << testing::PrintToString(c.stored);
    }
}

TEST(Preferences, BooleansInEveryForm)
{
    struct Case {
        const char* text;
        std::optional<bool> expected;
    };
    // Any whole number other than 0 counts as true, so -1 and 2 do, and blanks around it are
    // allowed. Empty text, other words and "1x" give no value instead of false.
    const Case cases[] = {
        {"True", true}, {"False", false}, {"true", true}, {"FALSE", false}, {"-1", true},
        {"0", false},   {"1", true},      {"2", true},    {" 0 ", false},   {"yes", std::nullopt},
        {"", std::nullopt}, {"1x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseStoredBool(c.text), c.expected) << c.text;
}

TEST(Preferences, AnUnreadableValueLeavesItsItemAndTheRestStillReads)
{
    FakeStore store;
    store.set("fontsize", "big");
    store.set("AFson", "maybe");
    store.set("wndstyle", "7");
    store.set("split", "3000");
    store.set("DealHtml", "0");
    store.set("Jobs", "-2");
    Preferences p = DefaultPreferences("/q");
    // The starting values differ from the stored ones, and 9 also differs from the default size of
    // 12, so a fallback to the default would be noticed. Split and DealHtml are readable and must
    // still get through.
    p.jobs = 8;
    p.fontSize = 9;
    p.addFileInSub = false;
    p.windowState = kWindowNormal;
    ReadPreferences(store.lookup(), "/q", '.', p);
    EXPECT_EQ(p.fontSize, 9);
    EXPECT_FALSE(p.addFileInSub);
    EXPECT_EQ(p.windowState, kWindowNormal);
    EXPECT_EQ(p.split, 3000);
    EXPECT_FALSE(p.showHtml);
    EXPECT_EQ(p.jobs, 8);
}

TEST(Preferences, AFsonStoredFalseIsWrittenBackAsAFSon)
{
    FakeStore store;
    // This spelling and the AFSon that is written differ only in case, so in a store that ignores
    // case they are one entry.
    store.set("AFson", "False");
    Preferences p = DefaultPreferences("/q");
    ReadPreferences(store.lookup(), "/q", '.', p);
    EXPECT_FALSE(p.addFileInSub);
    // Without this flag the test would pass if the key were never written, since the check inside
    // the loop would not run.
    bool seen = false;
    for (const auto& [k, v] : PreferenceTexts(p, "", '.'))
        if (k == "AFSon") {
            EXPECT_EQ(v, "False");
            seen = true;
        }
    EXPECT_TRUE(seen);
}

TEST(Preferences, WindowStateAtStartUp)
{
    EXPECT_EQ(StartupWindowState(kWindowMaximized, kWindowNormal), kWindowMaximized);
    EXPECT_EQ(StartupWindowState(kWindowNormal, kWindowMaximized), kWindowNormal);
    // Normal and maximized are taken from the first argument whatever the second says, but
    // minimized is not kept.
    EXPECT_EQ(StartupWindowState(kWindowMinimized, kWindowNormal), kWindowNormal);
}

} // namespace
} // namespace qm
