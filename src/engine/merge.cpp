#include "engine/merge.h"

#include "base/fileio.h"
#include "base/message.h"
#include "engine/datafolder.h"
#include "engine/lineio.h"
#include "engine/rowwalk.h"

#include <cerrno>
#include <sys/stat.h>

namespace qm {

namespace {

class Merge final : public FileOperation {
public:
    Merge(RunContext& run, const std::string& dataFolder, int fileCount,
          std::function<void(const std::string&)> completed)
        : m_run(run), m_dataFolder(dataFolder), m_fileCount(fileCount), m_completed(std::move(completed)),
          m_reader(run.unixLines)
    {
        m_reader.setWatch(&run);
    }

    void process(const std::string& path) override
    {
        // The ordinal counts every file taken for the merge, also one that could not be read,
        // so that the merge still completes after the last file of the task.
        const int ordinal = ++m_ordinal;
        if (m_broken)
            return;
        if (!m_merge && !start()) {
            m_broken = true;
            return;
        }
        const bool written = append(path);
        m_reader.close();
        if (written && ordinal == m_fileCount)
            commit(true);
    }

    // The file's lines are cut out of the merge again.
    void outOfMemory(const std::string& path) override
    {
        m_reader.close();
        std::string().swap(m_out);
        m_run.problem(OutOfMemoryMessage(path) + "; its lines were left out of the merge");
        if (!m_merge)
            return;
        if (m_appending)
            m_merge->truncate(m_mark);
        m_appending = false;
        if (m_ordinal == m_fileCount)
            commit(true);
    }

    void finish(bool stopped) override
    {
        if (m_merge && stopped) {
            m_merge->abandon();
            m_merge.reset();
        } else if (m_merge) {
            commit(false);
        }
    }

private:
    bool start();
    bool createFolder(const std::string& folder);
    bool copyCompleted(const std::string& file);
    bool append(const std::string& path);
    bool appendRows();
    void commit(bool completed);

    RunContext& m_run;
    const std::string m_dataFolder;
    const int m_fileCount;
    const std::function<void(const std::string&)> m_completed;
    LineReader m_reader;
    std::string m_out; // reused for every line taken out

    std::unique_ptr<LineWriter> m_merge;
    int m_ordinal = 0;
    bool m_broken = false;    // the merge file could not be made or written: nothing more is merged
    bool m_committed = false; // a completed merge file stands, and the list goes on
    // While a file is being appended: where its lines begin, to cut them out again.
    bool m_appending = false;
    std::uint64_t m_mark = 0;
};

// Creates the merge folder and the unfinished merge file for the first merged file of the run.
bool Merge::start()
{
    const std::string file = MergeFilePath(m_dataFolder);
    if (!createFolder(MergeFolderPath(m_dataFolder)))
        return false;
    if (m_run.isInput(file)) {
        m_run.problem("nothing merged: the merge file " + Quoted(file) + " is one of the task's inputs");
        return false;
    }
    m_merge = std::make_unique<LineWriter>(m_run.unixLines);
    std::string error;
    if (!m_merge->create(file, error)) {
        m_merge.reset();
        m_run.problem(error);
        return false;
    }
    return !m_committed || copyCompleted(file);
}

// Creates every missing level of the folder, as mkdir -p does.
bool Merge::createFolder(const std::string& folder)
{
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/')
            continue;
        const std::string level = folder.substr(0, i);
        if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) {
            m_run.problem("cannot create the merge folder " + Quoted(level) + ": " + ErrnoText(errno));
            return false;
        }
    }
    return true;
}

// The list is longer than the file count: later merges go on after the completed file, which is
// copied into the new unfinished file first.
bool Merge::copyCompleted(const std::string& file)
{
    LineReader before(m_run.unixLines);
    before.setWatch(&m_run.stopOnly());
    std::string error;
    bool read = before.open(file, error);
    if (read) {
        std::string_view line;
        while (before.next(line))
            m_merge->writeLine(line);
        read = !before.failed();
        if (!read)
            error = before.error();
    }
    if (!read) {
        // Going on would put a shorter merge file over the completed one.
        m_merge->abandon();
        m_merge.reset();
        m_run.problem("nothing more merged: the completed merge file could not be read again: " + error);
        return false;
    }
    m_committed = false;
    return true;
}

// Appends one file. A file that cannot be read is reported and leaves none of its lines in the
// merge. False when the merge file itself failed (reported, and nothing more is merged).
bool Merge::append(const std::string& path)
{
    std::string error;
    if (!m_reader.open(path, error)) {
        m_run.problem(error);
        return true;
    }
    m_mark = m_merge->size();
    m_appending = true;
    const bool readOk = appendRows();
    m_appending = false;
    if (!readOk) {
        m_run.problem(m_reader.error() + "; its lines were left out of the merge");
        m_merge->truncate(m_mark);
    }
    if (m_merge->failed()) {
        m_broken = true;
        commit(false); // reports the write failure and removes the unfinished file
        return false;
    }
    return true;
}

bool Merge::appendRows()
{
    LineWriter& merged = *m_merge;
    if (m_run.branch != Branch::TakeOut)
        return ForEachBlockOrLine(
            m_reader, [&](std::string_view block) { merged.writeBlock(block); },
            [&](std::string_view line) { merged.writeLine(line); });
    return CopyTakenOut(m_reader, merged, m_run.rows, [&](std::string_view line, std::int64_t) {
        m_out.clear();
        TakeColumnsOut(m_run.columns, line, m_out);
        return std::string_view(m_out);
    });
}

void Merge::commit(bool completed)
{
    std::string error;
    const bool ok = m_merge->commit(error);
    m_merge.reset();
    if (!ok) {
        m_broken = true;
        m_run.problem(error);
        return;
    }
    m_committed = true;
    if (completed && m_completed)
        m_completed(MergeFolderPath(m_dataFolder));
}

} // namespace

std::unique_ptr<FileOperation> MakeMerge(RunContext& run, const std::string& dataFolder, int fileCount,
                                         std::function<void(const std::string&)> completed)
{
    return std::make_unique<Merge>(run, dataFolder, fileCount, std::move(completed));
}

} // namespace qm
