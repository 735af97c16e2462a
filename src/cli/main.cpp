// quillmere-run: runs a saved task from the shell, with the results Run Task gives.
#include "base/simd.h"
#include "cli/listcommand.h"
#include "engine/datafolder.h"
#include "engine/run.h"
#include "taskdef/tasksettings.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kExitDone = 0;
constexpr int kExitProblems = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: quillmere-run [--data-folder DIR] [--unix-lines] [--shard=I/N] TASK\n"
    "       quillmere-run [--data-folder DIR] [--unix-lines] [--shard=I/N] --settings FILE.ttp --files FILE.edt\n"
    "       quillmere-run [--data-folder DIR] --join-shards=N TASK | --settings FILE.ttp --files FILE.edt\n"
    "       quillmere-run --list DOCUMENT.tsk\n"
    "       quillmere-run --help | --version\n"
    "\n"
    "Runs a task as Run Task does: TASK names the settings DIR/task/TASK.ttp and the file list\n"
    "DIR/task/TASK.edt; --settings and --files name both files instead. Results are written\n"
    "beside the inputs, and a merge into DIR/outcome/merge/merge-application-file.txt.\n"
    "\n"
    "  --data-folder DIR  the data folder (default: $QUILLMERE_DATA_FOLDER, else the program's\n"
    "                     folder when writable, else ~/.local/share/quillmere)\n"
    "  --unix-lines       LF ends input lines too; results are written with LF\n"
    "  --shard=I/N        run only the I-th of N slices of the file list (0 <= I < N); the N\n"
    "                     shards together do what one run does, a merge writing one piece each\n"
    "  --join-shards=N    put the N pieces of a sharded merge together into the merge file\n"
    "  --list DOCUMENT    print the nodes of a task document, one per line\n"
    "\n"
    "Exit status: 0 every file was processed, 1 some file had a problem, 2 usage error or\n"
    "unreadable settings or file list.\n"
    "\n"
    "QUILLMERE_SIMD=scalar|sse2|avx2 makes the engine take that processor path when the processor\n"
    "has it (default: the best it has); --version names the path in use.\n";

struct Arguments {
    std::string dataFolder;
    bool unixLines = false;
    std::string settingsPath;
    std::string filesPath;
    std::string listPath;
    std::string task;
    bool haveTask = false;
    int shardIndex = 0;
    int shardCount = 0; // 0: not a shard
    int joinShards = 0; // 0: no join
    bool help = false;
    bool version = false;
};

int usageError(const std::string& message)
{
    std::fprintf(stderr, "quillmere-run: %s\n%s", message.c_str(), kUsage);
    return kExitUsage;
}

// A whole number from 0 to 1,000,000 written in digits only; false for anything else.
bool parseCount(std::string_view text, int& value)
{
    if (text.empty() || text.size() > 7)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= 1000000;
}

// Returns an empty text when the arguments are well formed, else what is wrong.
std::string parseArguments(int argc, char** argv, Arguments& args)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            std::string_view name = arg;
            std::string value;
            bool inlineValue = false;
            if (const std::size_t eq = arg.find('='); arg.substr(0, 2) == "--" && eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                value = std::string(arg.substr(eq + 1));
                inlineValue = true;
            }
            auto takeValue = [&](std::string& into) -> bool {
                if (inlineValue) {
                    into = value;
                    return true;
                }
                if (i + 1 >= argc)
                    return false;
                into = argv[++i];
                return true;
            };
            if (name == "--help" || name == "-h") {
                args.help = true;
            } else if (name == "--version") {
                args.version = true;
            } else if (name == "--unix-lines") {
                args.unixLines = true;
            } else if (name == "--data-folder" || name == "--settings" || name == "--files" || name == "--list") {
                std::string& into = name == "--data-folder" ? args.dataFolder
                    : name == "--settings"                  ? args.settingsPath
                    : name == "--files"                     ? args.filesPath
                                                            : args.listPath;
                if (!takeValue(into) || into.empty())
                    return std::string(name) + " needs a value";
            } else if (name == "--shard") {
                std::string shard;
                const bool given = takeValue(shard);
                const std::size_t slash = shard.find('/');
                const std::string_view text = shard;
                if (!given || slash == std::string::npos || !parseCount(text.substr(0, slash), args.shardIndex)
                    || !parseCount(text.substr(slash + 1), args.shardCount) || args.shardCount < 1
                    || args.shardIndex >= args.shardCount)
                    return "--shard needs I/N with 0 <= I < N";
            } else if (name == "--join-shards") {
                std::string count;
                if (!takeValue(count) || !parseCount(count, args.joinShards) || args.joinShards < 1)
                    return "--join-shards needs a number of shards N >= 1";
            } else {
                return "unknown option " + std::string(arg);
            }
            if (inlineValue && (name == "--help" || name == "-h" || name == "--version" || name == "--unix-lines"))
                return std::string(name) + " takes no value";
            continue;
        }
        if (args.haveTask)
            return "more than one TASK given";
        args.task = std::string(arg);
        args.haveTask = true;
    }
    if (args.help || args.version)
        return {};
    if (!args.listPath.empty()) {
        if (args.haveTask || !args.settingsPath.empty() || !args.filesPath.empty())
            return "--list cannot be combined with a task";
        return {};
    }
    if (args.joinShards > 0 && args.shardCount > 0)
        return "--shard and --join-shards cannot be combined";
    if (args.haveTask && (!args.settingsPath.empty() || !args.filesPath.empty()))
        return "give either TASK or --settings and --files, not both";
    if (!args.haveTask && (args.settingsPath.empty() != args.filesPath.empty()))
        return "--settings and --files go together";
    if (!args.haveTask && args.settingsPath.empty())
        return "no task given";
    return {};
}

// Draws "file N of M" over itself on a terminal; nothing is drawn otherwise.
class ProgressLine {
public:
    ProgressLine() : m_enabled(::isatty(STDERR_FILENO) == 1) {}
    void show(int done, int total)
    {
        if (!m_enabled)
            return;
        std::fprintf(stderr, "\r\033[Kfile %d of %d", done, total);
        std::fflush(stderr);
        m_drawn = true;
    }
    void clear()
    {
        if (m_drawn) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
            m_drawn = false;
        }
    }

private:
    bool m_enabled;
    bool m_drawn = false;
};

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit then fails the write, which is reported, instead of killing the run.
    std::signal(SIGXFSZ, SIG_IGN);

    Arguments args;
    if (std::string wrong = parseArguments(argc, argv, args); !wrong.empty())
        return usageError(wrong);
    if (args.help) {
        std::fputs(kUsage, stdout);
        return kExitDone;
    }
    // A processor path asked for and not granted is said once, whatever the command.
    if (const std::string& note = qm::SimdPathNote(); !note.empty())
        std::fprintf(stderr, "quillmere-run: %s\n", note.c_str());
    if (args.version) {
        std::printf("quillmere-run %s\nprocessor path: %s\n", QUILLMERE_VERSION, qm::SimdPathName(qm::ActiveSimdPath()));
        return kExitDone;
    }
    if (!args.listPath.empty())
        return qm::ListDocumentCommand(args.listPath);

    const std::string dataFolder = qm::ResolveDataFolder(args.dataFolder);
    std::string settingsPath = args.settingsPath;
    std::string filesPath = args.filesPath;
    if (args.haveTask) {
        const std::string stem = qm::TaskFileStem(dataFolder, args.task);
        settingsPath = stem + ".ttp";
        filesPath = stem + ".edt";
    }

    qm::TaskSettings settings;
    qm::TaskFileList files;
    std::string error;
    if (!qm::LoadTask(settingsPath, filesPath, settings, files, error)) {
        std::fprintf(stderr, "quillmere-run: %s\n", error.c_str());
        return kExitUsage;
    }

    if (args.joinShards > 0) {
        qm::RunCallbacks callbacks;
        callbacks.problem = [](const std::string& message) {
            std::fprintf(stderr, "quillmere-run: %s\n", message.c_str());
        };
        callbacks.mergeCompleted = [](const std::string& folder) { std::printf("%s\n", folder.c_str()); };
        const qm::RunSummary summary = qm::JoinMergeShards(settings, files, dataFolder, args.joinShards, callbacks);
        std::puts("Vell down!");
        if (std::fflush(stdout) != 0)
            return kExitProblems;
        return summary.problems > 0 ? kExitProblems : kExitDone;
    }

    ProgressLine progress;
    qm::RunCallbacks callbacks;
    callbacks.progress = [&](int done, int total) { progress.show(done, total); };
    callbacks.problem = [&](const std::string& message) {
        progress.clear();
        std::fprintf(stderr, "quillmere-run: %s\n", message.c_str());
    };
    callbacks.mergeCompleted = [&](const std::string& folder) {
        progress.clear();
        std::printf("%s\n", folder.c_str());
        std::fflush(stdout);
    };

    qm::RunOptions options;
    options.unixLines = args.unixLines;
    options.shardIndex = args.shardIndex;
    options.shardCount = args.shardCount;
    const qm::RunSummary summary = qm::RunTaskFiles(settings, files, dataFolder,
                                                    static_cast<int>(files.size()), options, callbacks);
    progress.clear();
    std::puts("Vell down!");
    if (std::fflush(stdout) != 0)
        return kExitProblems;
    return summary.problems > 0 ? kExitProblems : kExitDone;
}
