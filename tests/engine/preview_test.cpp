// SPDX-License-Identifier: MIT
// A preview writes nothing and tells exactly what the run it previews then writes.
#include "runfixture.h"

#include "engine/preview.h"

#include <functional>

using qmtest::crlf;
using qmtest::TaskFolder;
namespace fs = std::filesystem;

namespace {

void wholeFile(qm::TaskSettings& s) { s.rangeMode = "1"; s.takeRangesOut = "0"; }
// An empty range text sets no limit: with no columns the whole line of a selected row is treated,
// and with no rows each row is.
void inPlace(qm::TaskSettings& s, const char* rows, const char* columns)
{
    s.rangeMode = "2"; s.takeRangesOut = "0"; s.rowRanges = rows; s.columnRanges = columns;
}
// Here the ranges choose what reaches the result; what lies outside them is left out.
void takeOut(qm::TaskSettings& s, const char* rows, const char* columns)
{
    s.rangeMode = "2"; s.takeRangesOut = "1"; s.rowRanges = rows; s.columnRanges = columns;
}

// Lines as the reader splits them (CR LF or a lone CR ends a line; a last line may lack its end).
std::vector<std::string> lines(const std::string& bytes)
{
    // A lone LF stays inside its line, so this suits just the files of the table below, which use
    // CR LF.
    std::vector<std::string> out;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') {
            line += bytes[i];
            continue;
        }
        // Steps over the LF so that the pair ends one line and does not leave an LF at the head of
        // the next.
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        out.push_back(line);
        line.clear();
    }
    // Text after the last line end counts as a line, but the lack of it does not: "x\r\ny" gives
    // two lines, "x\r\n" one and empty bytes none.
    if (!line.empty())
        out.push_back(line);
    return out;
}

// Every entry below the root, folders included (with a trailing "/"), with the bytes of files.
std::map<std::string, std::string> everything(const TaskFolder& folder)
{
    // Folders are recorded along with files, so a preview that creates an empty folder is caught
    // as well.
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder.root())) {
        const std::string name = fs::relative(entry.path(), folder.root()).string();
        if (entry.is_directory())
            out[name + "/"] = "";
        else
            out[name] = qmtest::readFile(entry.path());
    }
    return out;
}

// One operation with its input files. The name gone.txt is special: the test lists it but does not
// write it, which makes it the unreadable input.
struct PreviewCase {
    const char* name;
    std::function<void(qm::TaskSettings&)> set;
    std::vector<std::pair<std::string, std::string>> inputs; // listed in this order
};

std::vector<PreviewCase> previewCases()
{
    const std::string three = crlf({"a1", "b2", "c3"});
    std::vector<std::string> many;
    // Every second row holds the find text, which makes 250 changes, more than the number a
    // preview shows, so the count and the shown list part ways.
    for (int i = 0; i < 500; ++i)
        many.push_back("row " + std::to_string(i) + (i % 2 ? " odd" : ""));
    // Several ranges go beyond the data on purpose of the case: rows 5-9 of a six-row file, and
    // columns 8-9 where one line has four. The insert between rows uses the reversed range 3-2.
    return {
        {"calc", [](auto& s) { wholeFile(s); s.pageCode = "3"; s.calcSteps = "+5,"; s.decimalPlaces = "1"; },
         {{"a.txt", crlf({"3", "x", "7"})}}},
        {"calc in place", [](auto& s) { inPlace(s, "2-3", "3-5"); s.pageCode = "3"; s.calcSteps = "+1,"; },
         {{"a.txt", crlf({"ab12 cd", "ab12 cd", "ab12 cd", "ab12"})}}},
        {"replace, more than 200 changes", [](auto& s) { wholeFile(s); s.pageCode = "4"; s.find1 = "odd"; s.replace1 = "ODD"; },
         {{"a.txt", crlf(many)}}},
        {"replace taken out", [](auto& s) { takeOut(s, "2-3", "1-2"); s.pageCode = "4"; s.find1 = "b"; s.replace1 = "B"; },
         {{"a.txt", crlf({"ab", "bbb", "cb"})}}},
        {"insert date in place", [](auto& s) { inPlace(s, "1-1", "1-2"); s.pageCode = "5"; s.insertFilterCode = "1"; s.dateTimeText = "D"; },
         {{"a.txt", crlf({"abcd", "abcd"})}}},
        {"insert string between rows", [](auto& s) { inPlace(s, "3-2", ""); s.pageCode = "5"; s.insertFilterCode = "2"; s.insertString = "NEW"; },
         {{"a.txt", crlf({"1", "2", "3", "4"})}}},
        {"insert file, input without a last line end", [](auto& s) { wholeFile(s); s.pageCode = "5"; s.insertFilterCode = "3"; },
         {{"a.txt", "x\r\ny"}}},
        {"filter replace", [](auto& s) { wholeFile(s); s.pageCode = "5"; s.insertFilterCode = "4"; s.filterPattern = "[0-9]+"; s.filterReplacement = "#"; },
         {{"a.txt", crlf({"a12b3", "none"})}}},
        {"filter delete", [](auto& s) { wholeFile(s); s.pageCode = "5"; s.insertFilterCode = "5"; s.filterPattern = "[0-9]+"; },
         {{"a.txt", crlf({"a12b3", "77", "x"})}}},
        {"filter output", [](auto& s) { takeOut(s, "", "1-3"); s.pageCode = "5"; s.insertFilterCode = "6"; s.filterPattern = "[0-9]"; },
         {{"a.txt", crlf({"1a2b", "x"})}, {"b.txt", ""}}},
        {"divide by row", [](auto& s) { wholeFile(s); s.pageCode = "6"; s.divideMergeCode = "1"; s.rowsPerFile = "2"; },
         {{"a.txt", crlf({"1", "2", "3", "4", "5"})}, {"b.txt", three}}},
        {"divide by column", [](auto& s) { wholeFile(s); s.pageCode = "6"; s.divideMergeCode = "2"; s.columnsPerFile = "3"; },
         {{"a.txt", crlf({"abcdefg", "ab"})}}},
        {"divide by row ranges", [](auto& s) { takeOut(s, "1-2,5-9", ""); s.pageCode = "6"; s.divideMergeCode = "3"; },
         {{"a.txt", crlf({"1", "2", "3", "4", "5", "6"})}}},
        {"divide by column ranges", [](auto& s) { takeOut(s, "", "3-5,8-9"); s.pageCode = "6"; s.divideMergeCode = "4"; },
         {{"a.txt", crlf({"abcdefghij", "abcd"})}}},
        {"divide in place", [](auto& s) { inPlace(s, "2-3", "1-2"); s.pageCode = "6"; s.divideMergeCode = "1"; s.rowsPerFile = "1"; },
         {{"a.txt", crlf({"ab1", "cd2", "ef3"})}}},
        {"merge, one file missing", [](auto& s) { wholeFile(s); s.pageCode = "6"; s.divideMergeCode = "5"; },
         {{"a.txt", crlf({"a"})}, {"gone.txt", ""}, {"b.txt", "b1\r\nb2"}}},
        {"merge taken out", [](auto& s) { takeOut(s, "2-2", "1-1"); s.pageCode = "6"; s.divideMergeCode = "5"; },
         {{"a.txt", three}, {"b.txt", crlf({"x", "yz"})}}},
        {"no operation", [](auto& s) { wholeFile(s); s.pageCode = "5"; s.insertFilterCode = "0"; },
         {{"a.txt", three}}},
    };
}

// The changes a preview should show for a copy, worked out from the files the run wrote.
std::vector<qm::PreviewChange> changesBetween(const std::vector<std::string>& before,
                                              const std::vector<std::string>& after, std::int64_t& count)
{
    std::vector<qm::PreviewChange> out;
    count = 0;
    // Lines are compared by position, not matched up as a diff would, so an inserted line makes
    // the rows after it count as changed. From 1, 2 to 1, N, 2 there are two changes: row 2 turns
    // from 2 to N, and row 3 exists just after.
    for (std::size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
        if (i < before.size() && i < after.size() && before[i] == after[i])
            continue;
        ++count;
        // The list stops growing at the limit while the count goes on, so the count may be larger
        // than the list.
        if (out.size() == qm::RunPreview::kShownChanges)
            continue;
        qm::PreviewChange& change = out.emplace_back();
        change.row = static_cast<std::int64_t>(i) + 1;
        // A side that has no such row is left unset, which is different from an empty line.
        if (i < before.size())
            change.before = before[i];
        if (i < after.size())
            change.after = after[i];
    }
    return out;
}

} // namespace

// For each operation the preview runs first and the folder must stay as it was; then the real run
// uses the same settings and folder, and what it leaves on disk is the measure for what the
// preview told.
TEST(Preview, WritesNothingAndAgreesWithTheRunForEveryOperation)
{
    for (const PreviewCase& c : previewCases()) {
        SCOPED_TRACE(c.name);
        TaskFolder folder;
        folder.write("insert.txt", crlf({"i1", "i2"}));
        qm::TaskSettings settings;
        // Set before the case's own settings, so the insert-file case needs no path of its own.
        settings.insertFilePath = folder.path("insert.txt");
        c.set(settings);
        std::vector<std::string> inputs;
        qm::TaskFileList list;
        for (const auto& [name, bytes] : c.inputs) {
            if (name != "gone.txt")
                folder.write(name, bytes);
            inputs.push_back(name);
            list.push_back(folder.path(name));
        }
        // Taken after the inputs are written and before the preview exists, so a change made by
        // its constructor would show too.
        const auto before = everything(folder);

        qm::RunPreview preview(list, folder.dataFolder(), qm::LineEnds::Auto, qm::Utf8Encoding());
        qm::RunOptions options;
        // With the preview as the sink, the run hands its output to it in place of the disk. The
        // second run below passes no options and so writes for real.
        options.sink = &preview;
        const auto previewed = folder.run(settings, inputs, options);
        EXPECT_EQ(everything(folder), before) << "the preview wrote or created something";

        // Has to come after the comparison above, because from here on the folder holds results.
        const auto ran = folder.run(settings, inputs);
        EXPECT_EQ(previewed.problems, ran.problems);
        EXPECT_EQ(previewed.summary.files, ran.summary.files);

        // An input that cannot be read still has its place in the list, so previews and inputs go
        // by the same index.
        ASSERT_EQ(preview.files().size(), c.inputs.size());
        for (std::size_t i = 0; i < c.inputs.size(); ++i) {
            const qm::FilePreview& file = preview.files()[i];
            const std::string& name = c.inputs[i].first;
            SCOPED_TRACE(name);
            EXPECT_EQ(file.input, folder.path(name));
            // The real run decides whether a copy is expected: dividing and merging, for instance,
            // may leave none, and then the preview must name none.
            const bool copied = folder.exists(name + ".modify");
            EXPECT_EQ(!file.copyPath.empty(), copied);
            if (copied) {
                const auto in = lines(c.inputs[i].second);
                const auto out = lines(folder.read(name + ".modify"));
                std::int64_t changed = 0;
                const auto expected = changesBetween(in, out, changed);
                EXPECT_EQ(file.changedLines, changed);
                EXPECT_EQ(file.copyLines, static_cast<std::int64_t>(out.size()));
                EXPECT_EQ(file.inputLines, static_cast<std::int64_t>(in.size()));
                ASSERT_EQ(file.changes.size(), expected.size());
                for (std::size_t k = 0; k < expected.size(); ++k) {
                    EXPECT_EQ(file.changes[k].row, expected[k].row);
                    EXPECT_EQ(file.changes[k].before, expected[k].before);
                    EXPECT_EQ(file.changes[k].after, expected[k].after);
                }
            }
            // The parts, by name, with their line counts and sizes.
            std::map<std::string, std::pair<std::int64_t, std::uint64_t>> parts, previewedParts;
            // Parts go into a folder named after the input without its extension, so a.txt has its
            // parts in a.
            const std::string partFolder = name.substr(0, name.rfind('.'));
            // Without such a folder the map stays empty, and the preview must then list no parts
            // either.
            if (fs::is_directory(folder.path(partFolder)))
                for (const auto& entry : fs::directory_iterator(folder.path(partFolder))) {
                    const std::string bytes = qmtest::readFile(entry.path());
                    parts[entry.path().string()] = {static_cast<std::int64_t>(lines(bytes).size()), bytes.size()};
                }
            for (const qm::PreviewPart& part : file.parts)
                previewedParts[part.path] = {part.lines, part.bytes};
            EXPECT_EQ(previewedParts, parts);
            if (!file.parts.empty()) {
                EXPECT_EQ(file.partFolder, folder.path(partFolder));
                // The folder is new in each case, so no part folder can have been there before.
                EXPECT_TRUE(file.partFolderCreated);
            }
        }

        const std::string mergeFile = "data/outcome/merge/merge-application-file.txt";
        const qm::MergePreview& merge = preview.merge();
        EXPECT_EQ(merge.path.empty(), !folder.exists(mergeFile));
        if (!merge.path.empty()) {
            const std::string merged = folder.read(mergeFile);
            EXPECT_EQ(merge.bytes, merged.size());
            EXPECT_EQ(merge.lines, static_cast<std::int64_t>(lines(merged).size()));
            // The pieces must lie end to end: each starts where the sum of those before it stops,
            // and the last ends at the size of the file. A gap, an overlap or a piece for the
            // unreadable file would break the chain.
            std::uint64_t sum = 0;
            for (const qm::MergePiece& piece : merge.pieces) {
                EXPECT_EQ(piece.offset, sum);
                sum += piece.bytes;
                EXPECT_NE(piece.input, folder.path("gone.txt")) << "an unreadable file holds no place";
            }
            EXPECT_EQ(sum, merged.size());
        }
        EXPECT_TRUE(preview.others().empty());
    }
}

// Three files are listed but the file count is 2, so the merge is shown as complete once, after
// the second, and the third is still added to it.
TEST(Preview, MergeListedPastTheFileCountGoesOnFromTheCompletedFile)
{
    TaskFolder folder;
    folder.write("a.txt", "a\r\n");
    folder.write("b.txt", "bb\r\n");
    qm::TaskSettings settings;
    settings.pageCode = "6";
    settings.divideMergeCode = "5";
    // A merge file left by an earlier run must not count.
    folder.write("data/outcome/merge/merge-application-file.txt", "old\r\nold\r\nold\r\n");
    qm::RunPreview preview({folder.path("a.txt"), folder.path("b.txt"), folder.path("b.txt")}, folder.dataFolder(),
                           qm::LineEnds::Auto, qm::Utf8Encoding());
    qm::RunOptions options;
    options.sink = &preview;
    const auto previewed = folder.run(settings, {"a.txt", "b.txt", "b.txt"}, options, 2);
    EXPECT_TRUE(previewed.mergeShown.size() == 1);
    EXPECT_EQ(preview.merge().pieces.size(), 3u);
    EXPECT_EQ(preview.merge().lines, 3);
    // The pieces are 3, 4 and 4 bytes. Had the old file counted, its 15 bytes and three lines
    // would be in the totals.
    EXPECT_EQ(preview.merge().bytes, 11u);
    EXPECT_EQ(folder.read("data/outcome/merge/merge-application-file.txt"), "old\r\nold\r\nold\r\n");
}

// a.txt finds its part folder already there with a file in it, while b.txt finds a plain file
// named b where its folder would go. The preview must notice both without trying to create
// anything.
TEST(Preview, AnExistingPartFolderIsNotNewAndAFileInItsPlaceIsAProblem)
{
    TaskFolder folder;
    folder.write("a.txt", crlf({"1", "2"}));
    folder.write("a/mine.txt", "keep");
    folder.write("b.txt", crlf({"1"}));
    folder.write("b", "a file where the folder would go");
    qm::TaskSettings settings;
    settings.pageCode = "6";
    settings.divideMergeCode = "1";
    settings.rowsPerFile = "1";
    qm::RunPreview preview({folder.path("a.txt"), folder.path("b.txt")}, folder.dataFolder(), qm::LineEnds::Auto,
                           qm::Utf8Encoding());
    qm::RunOptions options;
    options.sink = &preview;
    const auto before = everything(folder);
    const auto previewed = folder.run(settings, {"a.txt", "b.txt"}, options);
    EXPECT_EQ(everything(folder), before);
    ASSERT_EQ(preview.files().size(), 2u);
    // Two rows at one row a file; mine.txt, which was there before, is not counted as a part.
    EXPECT_EQ(preview.files()[0].parts.size(), 2u);
    EXPECT_FALSE(preview.files()[0].partFolderCreated);
    EXPECT_FALSE(preview.files()[1].written());
    // The blocked folder of b.txt is the one problem; a.txt goes through without any.
    EXPECT_EQ(previewed.problems.size(), 1u);
}

TEST(Preview, FilesAreComparedAsTheRunReadsAndWritesThem)
{
    // An LF file, and a UTF-16 one with its mark: each previewed line by line as its own.
    TaskFolder folder;
    folder.write("lf.txt", "a1\nb2\nc3\n");
    // The text contains zero bytes, so its length of 14 has to be given: two for the mark and two
    // for each of six characters. The literal is split because the a would otherwise be read as
    // another hex digit of the escape before it.
    folder.write("u.txt", std::string("\xFF\xFE" "a\0\r\0\n\0x\0\r\0\n\0", 14));
    qm::TaskSettings settings;
    settings.pageCode = "4";
    settings.find1 = "a";
    settings.replace1 = "A";
    qm::RunPreview preview({folder.path("lf.txt"), folder.path("u.txt")}, folder.dataFolder(), qm::LineEnds::Auto,
                           qm::Utf8Encoding());
    qm::RunOptions options;
    options.sink = &preview;
    const auto previewed = folder.run(settings, {"lf.txt", "u.txt"}, options);
    EXPECT_TRUE(previewed.problems.empty());
    ASSERT_EQ(preview.files().size(), 2u);
    // Both files have the find text in their first row alone, so one change at row 1 is due
    // whatever the encoding or line end.
    for (const qm::FilePreview& file : preview.files()) {
        EXPECT_EQ(file.changedLines, 1) << file.input;
        ASSERT_EQ(file.changes.size(), 1u) << file.input;
        EXPECT_EQ(file.changes[0].row, 1);
    }
    // Three lines show that a lone LF was taken as a line end here; split at CR alone, the file
    // would be a single line.
    EXPECT_EQ(preview.files()[0].inputLines, 3);
    EXPECT_EQ(preview.files()[0].copyLines, 3);
    EXPECT_EQ(preview.files()[0].changes[0].after, std::optional<std::string>("A1"));
    EXPECT_EQ(preview.files()[1].inputLines, 2);
    EXPECT_EQ(preview.files()[1].copyLines, 2);
    // The changed line is given as plain text, without the mark and without the zero bytes of the
    // file's own encoding.
    EXPECT_EQ(preview.files()[1].changes[0].after, std::optional<std::string>("A"));
}
