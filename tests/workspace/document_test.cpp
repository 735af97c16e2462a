/*
 * Checks how a task tree becomes document bytes and returns from them, and how DocumentState
 * follows along. FormatDocument and ReadDocument convert between tree and text; SaveDocument,
 * Loadfile and CommandLineLoad add the file and update the state's path, relative base and changed
 * flag. A record holds its parent's record number, the node's text, and a remark and path joined
 * by byte 0xFF. Paths below the document's folder are stored relative to it, so the state must be
 * titled before a save and the base known on reading. The tests compare exact bytes, or the tree
 * as printed by describe.
 */
#include "workspace/document.h"

#include "../support/tempdir.h"
#include "workspace/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace qm {
namespace {

using test::TempDir;

// This is kept apart from the text that follows it because a hex escape takes all the hex digits
// after it: "\xFFa.txt" in one literal would swallow the "a".
const std::string FF = "\xFF";

std::string tagOf(const std::string& remark, const std::string& path)
{
    // In memory a NUL divides remark and path, where the file has 0xFF. It is built with a count
    // because "\0" passed as a C string would add nothing.
    return remark + std::string(1, '\0') + path;
}

// Text, Tag (NUL shown as |), images and depth of every node in display order.
std::string describe(const TaskTree& t)
{
    // A child of a task with no remark and the path /base/b.txt prints as "  plain [|/base/b.txt]
    // 11/0": two spaces for each level, then the bar left from the NUL. A node without a link has
    // an empty tag and prints as [].
    std::ostringstream out;
    for (TaskNode* n : t.nodesInDisplayOrder()) {
        std::string tag = n->Tag();
        for (char& c : tag)
            if (c == '\0')
                c = '|';
        out << std::string(static_cast<std::size_t>(n->depth()) * 2, ' ') << n->Text() << " [" << tag << "] "
            << n->Image() << "/" << n->SelectedImage() << "\n";
    }
    return out.str();
}

TEST(DocumentState, CaptionAndTransitions)
{
    DocumentState s;
    EXPECT_EQ(s.caption(), "Quillmere v1.0");
    // Being titled also sets the base for relative links: the path up to and including its last
    // slash.
    s.setTitled("/home/u/work/jobs.tsk");
    EXPECT_TRUE(s.HasDocumentPath);
    EXPECT_EQ(s.RelativeBase, "/home/u/work/");
    EXPECT_EQ(s.caption(), "Quillmere v1.0 - /home/u/work/jobs.tsk");
    s.markChanged();
    s.setUntitled();
    EXPECT_EQ(s.caption(), "Quillmere v1.0");
    EXPECT_EQ(s.DocumentPath, "");
    EXPECT_EQ(s.RelativeBase, "");
    EXPECT_TRUE(s.DocumentChanged);   // only New and saving clear it

    TaskTree t;
    t.addTopLevel("old");
    // NewDocument replaces what the tree held, so "old" is gone and the count is 1, and it selects
    // the first task it puts there.
    TaskNode* first = NewDocument(t, s);
    EXPECT_FALSE(s.DocumentChanged);
    EXPECT_EQ(t.count(), 1);
    EXPECT_EQ(t.selected(), first);
    EXPECT_EQ(describe(t), "My Batch Task [] 12/13\n");
}

TEST(DocumentWriter, GoldenBytesWithRelativeAndAbsoluteLinks)
{
    TaskTree t;
    TaskNode* first = AddFirstTask(t);
    TaskNode* a = t.addLastChild(first, "a", 11);
    t.setTag(a, "/docs/a.txt");
    TaskNode* b = t.addLastChild(first, "b");
    t.setTag(b, "D:\\other\\b.csv");
    TaskNode* c = t.addLastChild(first, "c");
    t.setTag(c, tagOf("remark", "/docs/sub/c.txt"));
    t.addLastChild(c, "deep");
    // The sibling follows the whole branch of the first task in display order, so it becomes
    // record 6, after "deep".
    t.addNextSibling(first, "My Batch Task 3");
    TaskNode* q = t.addTopLevel("say \"hi\", twice");
    t.setTag(q, "/DOCS/upper.txt");   // other letter case: stays absolute

    std::string error;
    const auto text = FormatDocument(t, "/docs/", error);
    ASSERT_TRUE(text) << error;
    // Records follow display order and name their parent by record number, with 0 for the top
    // level: "deep" hangs under "c", the fourth record, hence K 4. Quotes inside a field are
    // doubled. Images are not written, so a reader has to work them out again.
    EXPECT_EQ(*text, "\"K 0\",\"My Batch Task\",\"" + FF + "\"\r\n"
                     "\"K 1\",\"a\",\"" + FF + "a.txt\"\r\n"
                     "\"K 1\",\"b\",\"" + FF + "D:\\other\\b.csv\"\r\n"
                     "\"K 1\",\"c\",\"remark" + FF + "sub/c.txt\"\r\n"
                     "\"K 4\",\"deep\",\"" + FF + "\"\r\n"
                     "\"K 0\",\"My Batch Task 3\",\"" + FF + "\"\r\n"
                     "\"K 0\",\"say \"\"hi\"\", twice\",\"" + FF + "/DOCS/upper.txt\"\r\n");
    // Formatting also gives the nodes their own record numbers as keys, from 1 for the first to 7
    // for the last.
    EXPECT_EQ(first->Key(), "K 1");
    EXPECT_EQ(q->Key(), "K 7");
}

TEST(DocumentWriter, StoredFormReadsBackAsTheSamePath)
{
    // The base is cut off just when it matches exactly, letter case included, and what remains can
    // be read back as a relative path. With an empty base, as in an untitled document, the path
    // stays whole.
    struct Case { const char* path; const char* base; const char* stored; };
    const Case cases[] = {
        {"/docs/a.txt", "/docs/", "a.txt"},
        {"/docs/sub/a.txt", "/docs/", "sub/a.txt"},
        {"/Docs/a.txt", "/docs/", "/Docs/a.txt"},
        {"/elsewhere/a.txt", "/docs/", "/elsewhere/a.txt"},
        {"/docs/odd:name.txt", "/docs/", "/docs/odd:name.txt"},   // "odd:name.txt" would read as absolute
        {"/docs/", "/docs/", "/docs/"},                           // nothing would be left
        {"", "/docs/", ""},
        {"/docs/a.txt", "", "/docs/a.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FNtoSave(c.path, c.base), c.stored) << c.path;
}

TEST(DocumentWriter, RefusesMoreNodesThanTheFormatCanNumber)
{
    TaskTree t;
    TaskNode* task = t.addTopLevel("big");
    // The loop starts at 1 because the task itself is a node, so the tree then holds exactly the
    // permitted number. That is still accepted, and one more is refused with the limit named in
    // the error.
    for (int i = 1; i < kMaxDocumentNodes; ++i)
        t.addLastChild(task, "f");
    std::string error;
    EXPECT_TRUE(FormatDocument(t, "", error));
    t.addLastChild(task, "one too many");
    EXPECT_FALSE(FormatDocument(t, "", error));
    EXPECT_NE(error.find("32767"), std::string::npos) << error;
}

TEST(Document, RoundTripKeepsTextsTagsNestingAndOrder)
{
    TempDir dir;
    TaskTree t;
    TaskNode* task = AddFirstTask(t);
    TaskNode* f1 = t.addLastChild(task, "Grüße \"quoted\"", Imagen("x.txt"));
    t.setTag(f1, dir.path("grüße.txt"));
    // The image given here is 0, yet the node comes back with 10: on reading, the image follows
    // from the path's extension and not from what the tree held at the save.
    TaskNode* f2 = t.addLastChild(task, "far", 0);
    t.setTag(f2, tagOf("a remark, with comma", "/far/away/x.HTML"));
    TaskNode* f3 = t.addLastChild(f2, "日本語", 0);
    t.setTag(f3, dir.path("sub/d.zip"));
    TaskNode* t2 = t.addTopLevel("second, task");
    TaskNode* plain = t.addLastChild(t2, "no link");
    t.addTopLevel("line\r\nbreak");   // from Set to Title: a field may hold a line break
    (void)plain;

    DocumentState s;
    // SaveDocument takes both the target file and the base for relative links from the state.
    s.setTitled(dir.path("doc.tsk"));
    s.markChanged();
    std::string error;
    ASSERT_TRUE(SaveDocument(t, s, error)) << error;
    EXPECT_FALSE(s.DocumentChanged);
    const std::string firstBytes = dir.read("doc.tsk");
    EXPECT_NE(firstBytes.find("\xFFgrüße.txt"), std::string::npos);
    EXPECT_NE(firstBytes.find("\xFFsub/d.zip"), std::string::npos);
    ASSERT_TRUE(SaveDocument(t, s, error)) << error;
    EXPECT_EQ(dir.read("doc.tsk"), firstBytes);   // two saves in a row are identical

    TaskTree back;
    DocumentState s2;
    const LoadOutcome out = Loadfile(back, s2, dir.path("doc.tsk"));
    ASSERT_TRUE(out.opened && out.complete) << out.message;
    const std::string f = dir.folder();
    // The relative links are absolute again, with the document's folder in front. The top-level
    // nodes with children show 12/13, the one without children 0/0.
    EXPECT_EQ(describe(back), "My Batch Task [] 12/13\n"
                              "  Grüße \"quoted\" [|" + f + "grüße.txt] 11/0\n"
                              "  far [a remark, with comma|/far/away/x.HTML] 10/0\n"
                              "    日本語 [|" + f + "sub/d.zip] 2/0\n"
                              "second, task [] 12/13\n"
                              "  no link [] 0/0\n"
                              "line\r\nbreak [] 0/0\n");
    EXPECT_EQ(s2.DocumentPath, dir.path("doc.tsk"));
    EXPECT_EQ(s2.RelativeBase, f);
    EXPECT_EQ(out.BOIPath, f);
    EXPECT_EQ(out.DataPath, f);
    EXPECT_TRUE(out.addToRecentFiles);
    // nodeByIndex counts from 1, so this is the first task, which a load selects and expands.
    EXPECT_EQ(out.selectNode, back.nodeByIndex(1));
    EXPECT_EQ(back.selected(), out.selectNode);
    EXPECT_TRUE(out.selectNode->isExpanded());

    // Saving what was read gives the same bytes again.
    ASSERT_TRUE(SaveDocument(back, s2, error)) << error;
    EXPECT_EQ(dir.read("doc.tsk"), firstBytes);
}

TEST(Document, MovedWithItsDataKeepsRelativeLinksMovedAloneBreaksOnlyThem)
{
    TempDir dir;
    dir.write("old/data/a.txt", "x");
    TaskTree t;
    TaskNode* task = AddFirstTask(t);
    // The tag holds an absolute path. The save shortens it to "data/a.txt" because it lies below
    // the folder of the document.
    t.setTag(t.addLastChild(task, "a"), dir.path("old/data/a.txt"));
    t.setTag(t.addLastChild(task, "abs"), "/srv/abs.txt");
    DocumentState s;
    s.setTitled(dir.path("old/doc.tsk"));
    std::string error;
    ASSERT_TRUE(SaveDocument(t, s, error)) << error;

    std::filesystem::rename(dir.path("old"), dir.path("new"));
    TaskTree moved;
    DocumentState ms;
    ASSERT_TRUE(CommandLineLoad(moved, ms, dir.path("new/doc.tsk")).complete);
    // Index 1 is the task, so 2 and 3 are its links. The relative one is resolved against the
    // folder the document is in now and so finds the file that moved with it.
    EXPECT_EQ(LinkPath(*moved.nodeByIndex(2)), dir.path("new/data/a.txt"));
    EXPECT_TRUE(std::filesystem::exists(LinkPath(*moved.nodeByIndex(2))));
    EXPECT_EQ(LinkPath(*moved.nodeByIndex(3)), "/srv/abs.txt");

    std::filesystem::rename(dir.path("new/doc.tsk"), dir.path("alone.tsk"));
    TaskTree alone;
    DocumentState as;
    ASSERT_TRUE(CommandLineLoad(alone, as, dir.path("alone.tsk")).complete);
    // The relative link now points beside the document, where no data folder exists. The load
    // still completes, as it does not depend on the linked files being there.
    EXPECT_EQ(LinkPath(*alone.nodeByIndex(2)), dir.path("data/a.txt"));
    EXPECT_EQ(LinkPath(*alone.nodeByIndex(3)), "/srv/abs.txt");
}

TEST(DocumentReader, AcceptsEveryLineEndLooseFieldsAndWindowsDocuments)
{
    TaskTree t;
    // The lines end in LF, CR, CR LF and nothing. The blank line is neither a record nor an error,
    // so "K 3" still means "plain". Spaces around fields without quotes are dropped, and a path
    // with a drive letter counts as absolute whatever the base is.
    const std::string text = "\"K 0\",\"T\",\"" + FF + "\"\n"
                             "\"K 1\",\"a\",\"r" + FF + "C:\\data\\a.txt\"\r"
                             "K 1 , plain , " + FF + "b.txt\r\n"
                             "\r\n"
                             "\"K 3\",\"c\",\"no mark\"";   // no 0xFF: a bare path; no final line end
    // An editor on Windows may put a UTF-8 byte-order mark in front; it is not part of a field.
    for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF")}) {
        // The same tree is read into twice, and an equal result the second time shows that reading
        // replaces the old nodes instead of adding to them.
        const ReadResult r = ReadDocument(t, mark + text, "/base/");
        EXPECT_TRUE(r.complete) << r.error;
        EXPECT_EQ(r.records, 4);
        EXPECT_EQ(describe(t), "T [] 12/13\n"
                               "  a [r|C:\\data\\a.txt] 11/0\n"
                               "  plain [|/base/b.txt] 11/0\n"
                               "    c [|/base/no mark] 0/0\n");
    }
}

TEST(DocumentReader, StopsAtTheFirstMalformedRecordKeepingWhatWasRead)
{
    const std::string good = "\"K 0\",\"T\",\"" + FF + "\"\r\n";
    struct Case { std::string bad; std::string why; };
    // The bad record is the second, so the only valid parents are 0 and 1. A number too large for
    // an int must be refused as well, not wrapped round into a valid one.
    const Case cases[] = {
        {"\"K 5\",\"x\",\"" + FF + "\"\r\n", "not an earlier record"},
        {"\"K 2\",\"x\",\"" + FF + "\"\r\n", "not an earlier record"},   // itself
        {"\"K -1\",\"x\",\"" + FF + "\"\r\n", "not an earlier record"},
        {"\"K 99999999999999\",\"x\",\"\"\r\n", "not an earlier record"},
        {"\"\",\"x\",\"" + FF + "\"\r\n", "parent field is empty"},
        {"\"K 1\",\"x\"\r\n\"K 0\",\"y\",\"\"\r\n", "fewer than three fields"},
        {"\"K 1\",\"x\",\"\",\"extra\"\r\n", "more than three fields"},
        {"\"K 1\",\"x\",\"" + FF + "path\r\n", "no closing quote"},   // the last record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        TaskTree t;
        // The unclosed quote must come last: the first quote of a following record would close the
        // field and produce a different error. The other cases get a good record after the bad
        // one, and the count of 1 shows that it is not read.
        const bool last = c.why == "no closing quote";
        const ReadResult r = ReadDocument(t, good + c.bad + (last ? "" : good), "/");
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.records, 1);
        EXPECT_EQ(r.failedRecord, 2);
        EXPECT_NE(r.error.find("record 2: "), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.why), std::string::npos) << r.error;
        EXPECT_EQ(t.count(), 1);
    }
}

TEST(DocumentLoad, PartialReadLeavesTheDocumentUntitledSoSaveCannotOverwriteIt)
{
    TempDir dir;
    // The second record names a ninth that does not exist. The third is well formed but must not
    // appear in the tree, since reading stops before it.
    const std::string bytes = "\"K 0\",\"T\",\"" + FF + "\"\r\n\"K 9\",\"x\",\"" + FF + "\"\r\n\"K 0\",\"U\",\"" + FF + "\"\r\n";
    dir.write("doc.tsk", bytes);
    for (bool byDialog : {true, false}) {
        SCOPED_TRACE(byDialog);
        TaskTree t;
        DocumentState s;
        // The state starts titled and changed, so the checks below can tell what the load resets
        // from what it leaves alone.
        s.setTitled("/before.tsk");
        s.markChanged();
        const LoadOutcome out = byDialog ? Loadfile(t, s, dir.path("doc.tsk")) : CommandLineLoad(t, s, dir.path("doc.tsk"));
        EXPECT_TRUE(out.opened);
        EXPECT_FALSE(out.complete);
        EXPECT_NE(out.message.find("record 2"), std::string::npos) << out.message;
        EXPECT_FALSE(s.HasDocumentPath);
        EXPECT_EQ(s.DocumentPath, "");
        EXPECT_EQ(s.RelativeBase, "");
        EXPECT_EQ(s.caption(), "Quillmere v1.0");
        EXPECT_EQ(s.DocumentChanged, !byDialog);   // Open clears it, a load by path leaves it
        EXPECT_EQ(describe(t), "T [] 0/0\n");
        EXPECT_EQ(t.selected(), t.nodeByIndex(1));
        EXPECT_EQ(dir.read("doc.tsk"), bytes);
    }
}

TEST(DocumentLoad, UnreadableFileLeavesTreeAndEmptyFileGivesTheFirstTask)
{
    TempDir dir;
    TaskTree t;
    AddFirstTask(t);
    t.addTopLevel("kept");
    DocumentState s;
    s.setTitled("/before.tsk");

    LoadOutcome out = Loadfile(t, s, dir.path("missing.tsk"));
    EXPECT_FALSE(out.opened);
    EXPECT_FALSE(out.message.empty());
    EXPECT_EQ(t.count(), 2);
    EXPECT_EQ(s.DocumentPath, "/before.tsk");   // the open document is still the one shown

    // Unlike Loadfile above, a failed load by path also makes the document untitled, while the
    // tree keeps its two nodes.
    out = CommandLineLoad(t, s, dir.path("missing.tsk"));
    EXPECT_FALSE(out.opened);
    EXPECT_EQ(t.count(), 2);
    EXPECT_EQ(s.caption(), "Quillmere v1.0");

    // The call before left the state untitled. Without a new title the check below would hold even
    // if an empty path changed nothing.
    s.setTitled("/before.tsk");
    out = CommandLineLoad(t, s, "");
    EXPECT_FALSE(out.opened);
    EXPECT_TRUE(out.message.empty());   // starting without a document is no error
    EXPECT_FALSE(s.HasDocumentPath);

    dir.write("empty.tsk", "");
    // A file with no records is a complete read: the old nodes give way to the first task, and the
    // state takes the file's path. In contrast to the Loadfile result in the round trip, DataPath
    // stays unset and the file is not put forward for the recent files.
    out = CommandLineLoad(t, s, dir.path("empty.tsk"));
    EXPECT_TRUE(out.complete);
    EXPECT_EQ(describe(t), "My Batch Task [] 12/13\n");
    EXPECT_EQ(s.caption(), "Quillmere v1.0 - " + dir.path("empty.tsk"));
    EXPECT_EQ(out.BOIPath, dir.folder());
    EXPECT_FALSE(out.DataPath);
    EXPECT_FALSE(out.addToRecentFiles);
}

TEST(DocumentSave, EmptiedTreeWritesTheFirstTaskAndAFailedWriteKeepsTheOldFile)
{
    TempDir dir;
    TaskTree t;
    DocumentState s;
    s.setTitled(dir.path("doc.tsk"));
    s.markChanged();
    std::string error;
    // The tree has no nodes at all here, and the save supplies the first task instead of writing
    // an empty file.
    ASSERT_TRUE(SaveDocument(t, s, error)) << error;
    EXPECT_EQ(dir.read("doc.tsk"), "\"K 0\",\"My Batch Task\",\"" + FF + "\"\r\n");

    // The missing folders are not created. The save fails, and the changed flag stays set so that
    // the edits still count as unsaved.
    s.setTitled(dir.path("no/such/folder/doc.tsk"));
    s.markChanged();
    EXPECT_FALSE(SaveDocument(t, s, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(s.DocumentChanged);

    // A folder standing where the document should go cannot be replaced: the save fails and
    // what was there stays.
    dir.write("busy.tsk/inside", "old bytes");
    s.setTitled(dir.path("busy.tsk"));
    t.addTopLevel("new");
    // The failed save above left a message in error. Unless it is cleared, the check after the
    // next save would pass without a new message.
    error.clear();
    EXPECT_FALSE(SaveDocument(t, s, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(dir.read("busy.tsk/inside"), "old bytes");
    EXPECT_TRUE(s.DocumentChanged);

    // A name as long as a name can be still saves: the unfinished file needs no longer name.
    const std::string longName(255, 'n');
    dir.write(longName, "old bytes");
    s.setTitled(dir.path(longName));
    ASSERT_TRUE(SaveDocument(t, s, error)) << error;
    EXPECT_EQ(dir.read(longName).substr(0, 5), "\"K 0\"");
    // The flag was still set after the two failed saves, so this shows that a save which succeeds
    // clears it.
    EXPECT_FALSE(s.DocumentChanged);
}

} // namespace
} // namespace qm
