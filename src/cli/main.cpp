// quillmere-run: runs a saved task from the shell, with the results Run Task gives.
#include "base/fileio.h"
#include "base/simd.h"
#include "base/stopsignals.h"
#include "cli/progressline.h"
#include "engine/report.h"
#include "cli/listcommand.h"
#include "cli/previewreport.h"
#include "cli/recordcommands.h"
#include "engine/datafolder.h"
#include "engine/run.h"
#include "engine/runrecord.h"
#include "taskdef/tasksettings.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// A run stopped by a signal returns StopExitStatus() instead, 128 plus the signal's number.
constexpr int kExitDone = 0;
constexpr int kExitProblems = 1;
constexpr int kExitUsage = 2;

const char kProgram[] = "quillmere-run";

// Printed by fputs and not as a printf format, so a percent sign in it would need no doubling.
const char kUsage[] =
    "usage: quillmere-run [--data-folder DIR] [--line-ends=auto|crlf|lf] [--encoding=NAME] [--jobs=N]\n"
    "                     [--line-limit=MB] [--shard=I/N | --dry-run] [--rerun-changed] TASK\n"
    "       quillmere-run [--data-folder DIR] [--line-ends=auto|crlf|lf] [--encoding=NAME] [--jobs=N]\n"
    "                     [--line-limit=MB] [--shard=I/N | --dry-run] --settings FILE.ttp --files FILE.edt\n"
    "       quillmere-run [--data-folder DIR] --join-shards=N TASK | --settings FILE.ttp --files FILE.edt\n"
    "       quillmere-run [--data-folder DIR] --runs TASK\n"
    "       quillmere-run --verify RUN | --remove-outputs RUN\n"
    "       quillmere-run --list DOCUMENT.tsk\n"
    "       quillmere-run --help | --version\n"
    "\n"
    "Runs a task as Run Task does: TASK names the settings DIR/task/TASK.ttp and the file list\n"
    "DIR/task/TASK.edt; --settings and --files name both files instead. Results are written\n"
    "beside the inputs, and a merge into DIR/outcome/merge/merge-application-file.txt.\n"
    "Every run leaves its record, RUN, in DIR/runs/TASK/.\n"
    "\n"
    "  --data-folder DIR  the data folder DIR (default: $QUILLMERE_DATA_FOLDER, else\n"
    "                     $XDG_DATA_HOME/quillmere, else ~/.local/share/quillmere)\n"
    "  --line-ends=WHICH  auto (the default): each file as it has them, LF when its first line\n"
    "                     ends with a lone LF, else CR LF; crlf: CR LF or a lone CR end lines and\n"
    "                     results get CR LF; lf: an LF ends lines too and results get LF\n"
    "  --unix-lines       the same as --line-ends=lf\n"
    "  --encoding=NAME    read the files in NAME instead of the task's encoding (UTF-8,\n"
    "                     Windows-1252, ISO-8859-1, ISO-8859-15, Windows-1251, GBK, GB18030,\n"
    "                     Big5, Shift_JIS, EUC-KR); a file with a UTF-8 or UTF-16 byte-order\n"
    "                     mark is read by its mark\n"
    "  --jobs=N           process N files at once (default: one per core; 1: one after another)\n"
    "  --line-limit=MB    hold a line of up to MB megabytes (MiB) whole where the treatment needs\n"
    "                     the whole line (a pattern; default 256); a file with a longer one is\n"
    "                     reported and gets no result. Other treatments stream any line\n"
    "  --shard=I/N        run only the I-th of N slices of the file list (0 <= I < N); the N\n"
    "                     shards together do what one run does, a merge writing one piece each\n"
    "  --join-shards=N    put the N pieces of a sharded merge together into the merge file\n"
    "  --dry-run          write nothing: print per file what the run would write, the lines it\n"
    "                     would change (the first 200, before and after), parts and merge order\n"
    "  --quiet            print only the problems: no report, no progress line\n"
    "  --report=FILE      write the report to FILE as JSON lines, one object per file\n"
    "  --settings FILE    the task's settings file (.ttp); goes with --files\n"
    "  --files FILE       the task's file list (.edt); goes with --settings\n"
    "  --list DOCUMENT    print the nodes of a task document, one per line\n"
    "  --runs TASK        list the task's runs: time, files, problems, results, record\n"
    "  --verify RUN       list the inputs and results of the run that changed since\n"
    "  --rerun-changed    run TASK only on the inputs changed since its last run, or whose\n"
    "                     results are missing (a merge: on all of them if any changed)\n"
    "  --remove-outputs RUN  remove the run's results that are still as it wrote them,\n"
    "                     and the folders it made once empty; list those it keeps\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "Exit status: 0 every file was processed, 1 some file had a problem, 2 usage error or\n"
    "unreadable settings or file list; 130 on SIGINT, 143 on SIGTERM, 129 on SIGHUP, after\n"
    "the unfinished results are removed.\n"
    "\n"
    "QUILLMERE_SIMD=scalar|sse2|avx2 makes the engine take that processor path when the processor\n"
    "has it (default: the best it has); --version names the path in use.\n";

// Filled by parseArguments and only read by run. An empty string or a zero count means the option
// was not given, which is why parsing refuses empty values and counts of zero for the options
// marked that way.
struct Arguments {
    std::string dataFolder;
    qm::LineEnds lineEnds = qm::LineEnds::Auto;
    std::string encoding; // empty: the task's
    std::string settingsPath;
    std::string filesPath;
    std::string listPath;
    std::string runsTask;
    std::string verifyPath;
    std::string removePath;
    bool rerunChanged = false;
    bool noRecord = false; // a run leaving no record, for the benchmark
    std::string task;
    // Kept apart from the task text, so that an empty TASK argument still counts as given.
    bool haveTask = false;
    // Counted from 0 and below shardCount whenever a shard was asked for.
    int shardIndex = 0;
    int shardCount = 0; // 0: not a shard
    int joinShards = 0; // 0: no join
    bool dryRun = false;
    bool quiet = false;      // only problems
    std::string reportPath;  // the report as JSON lines
    int jobs = 0;            // 0: one per core
    int lineLimit = 256;     // MiB
    bool help = false;
    bool version = false;
};

// One line saying what is wrong and one saying where to look, as the GNU tools do.
int usageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram, message.c_str(), kProgram);
    return kExitUsage;
}

// A whole number from 0 to 1,000,000 written in digits only; false for anything else.
bool parseCount(std::string_view text, int& value)
{
    // Seven digits make at most 9,999,999, so the sum below cannot overflow an int. Leading zeros
    // count towards the seven: 00000001 is refused.
    if (text.empty() || text.size() > 7)
        return false;
    // After a false return value may hold part of a number, 12 for the text 12x. The callers in
    // parseArguments give up with a message then and do not use it.
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= 1000000;
}

// kJobsWanted answers both a number out of range and a missing one, so the two cases in
// parseArguments read alike.
const char kJobsWanted[] = "--jobs needs a number N from 1 to 1024";
const char kLineLimitWanted[] = "--line-limit needs a number of megabytes from 1 to 1048576";

// Long options without a short form; values past any character so getopt_long cannot confuse them.
enum LongOnly : int {
    kDataFolder = 256, kUnixLines, kLineEnds, kEncoding, kJobs, kShard, kJoinShards, kSettings, kFiles, kList,
    kDryRun, kQuiet, kReport, kRuns, kVerify, kRemoveOutputs, kRerunChanged, kNoRecord, kLineLimit
};

// The third field is null throughout, so getopt_long returns the fourth, which the switch in
// parseArguments tests. The entry of nulls ends the table. getopt_long also takes an unambiguous
// shortened name, so a new option can make a short spelling that worked before ambiguous.
constexpr option kOptions[] = {
    {"data-folder", required_argument, nullptr, kDataFolder},
    {"unix-lines", no_argument, nullptr, kUnixLines},
    {"jobs", required_argument, nullptr, kJobs},
    {"line-limit", required_argument, nullptr, kLineLimit},
    {"line-ends", required_argument, nullptr, kLineEnds},
    {"encoding", required_argument, nullptr, kEncoding},
    {"shard", required_argument, nullptr, kShard},
    {"join-shards", required_argument, nullptr, kJoinShards},
    {"settings", required_argument, nullptr, kSettings},
    {"files", required_argument, nullptr, kFiles},
    {"list", required_argument, nullptr, kList},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"quiet", no_argument, nullptr, kQuiet},
    {"report", required_argument, nullptr, kReport},
    {"runs", required_argument, nullptr, kRuns},
    {"verify", required_argument, nullptr, kVerify},
    {"remove-outputs", required_argument, nullptr, kRemoveOutputs},
    {"rerun-changed", no_argument, nullptr, kRerunChanged},
    // Not in the help: the benchmark's way to time the record's cost.
    {"no-record", no_argument, nullptr, kNoRecord},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Looks an option's spelling up by its value, so that messages follow the table: kQuiet gives
// --quiet. The test for a null name passes over the closing entry, and a value found nowhere gives
// an empty text.
std::string longName(int value)
{
    for (const option& o : kOptions)
        if (o.name != nullptr && o.val == value)
            return std::string("--") + o.name;
    return {};
}

// The option as the user wrote it, without an "=value".
std::string writtenOption(const char* arg)
{
    // --colour=red gives --colour. Without an equals sign find returns npos, and substr then keeps
    // the whole text.
    const std::string_view text = arg;
    return std::string(text.substr(0, text.find('=')));
}

// Returns an empty text when the arguments are well formed, else what is wrong.
std::string parseArguments(int argc, char** argv, Arguments& args)
{
    ::opterr = 0; // the messages are ours, in the one-line form
    ::optind = 1;
    // ':' first: a missing value is told apart from an unknown option.
    for (int c; (c = ::getopt_long(argc, argv, ":hV", kOptions, nullptr)) != -1;) {
        switch (c) {
        case 'h':
            args.help = true;
            break;
        case 'V':
            args.version = true;
            break;
        case kUnixLines:
            // Writes the same field as --line-ends, so when both are given the later one counts.
            args.lineEnds = qm::LineEnds::Lf;
            break;
        case kLineEnds: {
            const std::string_view which = ::optarg;
            if (which == "auto")
                args.lineEnds = qm::LineEnds::Auto;
            else if (which == "crlf")
                args.lineEnds = qm::LineEnds::CrLf;
            else if (which == "lf")
                args.lineEnds = qm::LineEnds::Lf;
            else
                return "--line-ends needs auto, crlf or lf";
            break;
        }
        case kEncoding:
            args.encoding = ::optarg;
            if (args.encoding.empty())
                return "--encoding needs a value";
            // An unknown name ends here as a usage error, before any settings are loaded.
            if (!qm::FindEncoding(args.encoding))
                return "unknown encoding " + args.encoding;
            break;
        case kQuiet:
            args.quiet = true;
            break;
        case kReport:
            args.reportPath = ::optarg;
            if (args.reportPath.empty())
                return "--report needs a file name";
            break;
        case kDryRun:
            args.dryRun = true;
            break;
        case kRerunChanged:
            args.rerunChanged = true;
            break;
        case kNoRecord:
            args.noRecord = true;
            break;
        case kShard: {
            const std::string_view text = ::optarg;
            const std::size_t slash = text.find('/');
            // The order of the tests matters: both halves are parsed before the last two
            // comparisons use them. 0/4 and 3/4 pass, 4/4 fails the last comparison and 1/0 the
            // one before it. In 1/2/3 the second half is 2/3, which parseCount refuses for its
            // slash.
            if (slash == std::string_view::npos || !parseCount(text.substr(0, slash), args.shardIndex)
                || !parseCount(text.substr(slash + 1), args.shardCount) || args.shardCount < 1
                || args.shardIndex >= args.shardCount)
                return "--shard needs I/N with 0 <= I < N";
            break;
        }
        case kJoinShards:
            if (!parseCount(::optarg, args.joinShards) || args.joinShards < 1)
                return "--join-shards needs a number of shards N >= 1";
            break;
        case kJobs:
            // 0 is refused although the field uses it for one job per core; that default is had by
            // leaving the option out.
            if (!parseCount(::optarg, args.jobs) || args.jobs < 1 || args.jobs > 1024)
                return kJobsWanted;
            break;
        case kLineLimit:
            if (!parseCount(::optarg, args.lineLimit) || args.lineLimit < 1 || args.lineLimit > 1048576)
                return kLineLimitWanted;
            break;
        case kDataFolder:
        case kSettings:
        case kFiles:
        case kList:
        case kRuns:
        case kVerify:
        case kRemoveOutputs: {
            // These options differ only in the field they fill. --list has no test of its own and
            // takes the last branch, so a case label added above needs its own line here, or its
            // value would land in listPath.
            std::string& into = c == kDataFolder ? args.dataFolder
                : c == kSettings                 ? args.settingsPath
                : c == kFiles                    ? args.filesPath
                : c == kRuns                     ? args.runsTask
                : c == kVerify                   ? args.verifyPath
                : c == kRemoveOutputs            ? args.removePath
                                                 : args.listPath;
            into = ::optarg;
            if (into.empty())
                return longName(c) + " needs a value";
            break;
        }
        // optopt holds the value of the option that lacks its argument. The options that need one
        // have long forms only, so longName finds a name for each.
        case ':':
            if (::optopt == kShard)
                return "--shard needs I/N with 0 <= I < N";
            if (::optopt == kJoinShards)
                return "--join-shards needs a number of shards N >= 1";
            if (::optopt == kJobs)
                return kJobsWanted;
            return longName(::optopt) + " needs a value";
        default: {
            // getopt_long sets optopt to the option's value when a known long option that takes
            // none was given one, to the letter for an unknown short option, and to 0 otherwise.
            const char* arg = argv[::optind - 1];
            // --quiet=1 arrives with optopt set to kQuiet and is answered with "--quiet takes no
            // value". --bogus=1 arrives with optopt 0, passes both tests and is named without its
            // value.
            if (::optopt != 0 && std::string_view(arg).starts_with("--"))
                return longName(::optopt) + " takes no value";
            if (::optopt != 0)
                return std::string("unknown option -") + static_cast<char>(::optopt);
            return "unknown option " + writtenOption(arg);
        }
        }
    }
    // glibc's getopt_long moves the operands behind the options as it goes, so TASK may stand
    // before or after them, unless POSIXLY_CORRECT is set, which ends the options at the first
    // operand.
    for (int i = ::optind; i < argc; ++i) {
        if (args.haveTask)
            return "more than one TASK given";
        args.task = argv[i];
        args.haveTask = true;
    }
    // Only the checks between options are skipped for --help and --version; an unknown option, a
    // bad value or a second TASK has been refused by now.
    if (args.help || args.version)
        return {};
    // Each comparison adds 0 or 1, so the sum is how many of the four commands were given.
    const int commands = !args.listPath.empty() + !args.runsTask.empty() + !args.verifyPath.empty()
        + !args.removePath.empty();
    if (commands > 1)
        return "give one of --list, --runs, --verify and --remove-outputs";
    if (!args.listPath.empty()) {
        if (args.haveTask || !args.settingsPath.empty() || !args.filesPath.empty())
            return "--list cannot be combined with a task";
        return {};
    }
    // --list has returned above, so the one command left is --runs, --verify or --remove-outputs.
    if (commands == 1) {
        if (args.haveTask || !args.settingsPath.empty() || !args.filesPath.empty() || args.dryRun
            || args.shardCount > 0 || args.joinShards > 0)
            return "--runs, --verify and --remove-outputs take no task or run options";
        return {};
    }
    if (args.joinShards > 0 && args.shardCount > 0)
        return "--shard and --join-shards cannot be combined";
    // The last test also rules out a task given by --settings and --files: only a TASK name can be
    // run again this way.
    if (args.rerunChanged && (args.joinShards > 0 || args.shardCount > 0 || !args.haveTask))
        return "--rerun-changed takes a TASK and no --shard or --join-shards";
    if (args.dryRun && (args.joinShards > 0 || args.shardCount > 0))
        return "--dry-run cannot be combined with --shard or --join-shards";
    if (args.haveTask && (!args.settingsPath.empty() || !args.filesPath.empty()))
        return "give either TASK or --settings and --files, not both";
    // True when exactly one of the two paths is missing. Past this line both are given or neither
    // is, so the next check needs to look at only one of them.
    if (!args.haveTask && (args.settingsPath.empty() != args.filesPath.empty()))
        return "--settings and --files go together";
    if (!args.haveTask && args.settingsPath.empty())
        return "no task given";
    return {};
}

// Everything written to standard output must have arrived: a full disk or a closed file is
// reported and the exit status is at least 1, as for any other failed write.
int finishStandardOutput(int status)
{
    // Cleared before each call, because a call that succeeds need not reset errno and an older
    // value would then be printed as the reason.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int flushError = errno;
    // The stream's error flag remembers a write that failed earlier in the run, which this flush
    // may not report again when its buffer is empty.
    const bool clean = flushed && !std::ferror(stdout);
    errno = 0;
    const bool closed = std::fclose(stdout) == 0;
    const int closeError = errno;
    if (clean && closed)
        return status;
    // A failed flush comes first and is named before a failed close. When only the error flag was
    // set, both numbers may be 0, and the message then gives no reason.
    const int err = !flushed ? flushError : closeError;
    if (err != 0)
        std::fprintf(stderr, "%s: write error: %s\n", kProgram, std::strerror(err));
    else
        std::fprintf(stderr, "%s: write error\n", kProgram);
    // Only a status of 0 is raised; 2, or 130 after SIGINT, stays as it is.
    return status == kExitDone ? kExitProblems : status;
}

// The report of finished files, written whole as JSON lines once the run ends (also when it was
// stopped), so that a report file never holds half a line.
bool writeReport(const std::string& path, const std::string& lines)
{
    std::string error;
    // A false return counts as a problem in the exit status of run, unless a signal's status takes
    // its place.
    if (qm::WriteFileAtomically(path, lines, error))
        return true;
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return false;
}

// The name the run's records go under: the task's, or that of its settings file.
std::string recordTask(const Arguments& args)
{
    if (args.haveTask)
        return args.task;
    // Without a slash rfind gives npos, and npos + 1 wraps round to 0, so the whole path is kept.
    // With one, /a/b/sort.ttp gives sort.ttp here and sort in the end.
    std::string name = args.settingsPath.substr(args.settingsPath.rfind('/') + 1);
    // The size has to be above 4, so a file named just .ttp keeps its name and the cut does not
    // leave an empty one.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ttp") == 0)
        name.resize(name.size() - 4);
    return name;
}

// Carries out the parsed command and returns the exit status. Commands that need no task's files
// return first; then the task is loaded and the list perhaps narrowed to changed inputs, and the
// run goes through one of three branches: dry, without a record, or recorded. It acts on the first
// command it finds set and relies on parseArguments having refused the combinations that
// contradict each other.
int run(const Arguments& args)
{
    // Stands before the processor note, so that --help prints the usage text alone.
    if (args.help) {
        std::fputs(kUsage, stdout);
        return kExitDone;
    }
    // A processor path asked for and not granted is said once, whatever the command.
    if (const std::string& note = qm::SimdPathNote(); !note.empty())
        std::fprintf(stderr, "%s: %s\n", kProgram, note.c_str());
    if (args.version) {
        // QUILLMERE_VERSION fills a %s, so it has to be defined as a C string.
        std::printf("%s %s\nprocessor path: %s\n", kProgram, QUILLMERE_VERSION, qm::SimdPathName(qm::ActiveSimdPath()));
        return kExitDone;
    }
    if (!args.listPath.empty())
        return qm::ListDocumentCommand(args.listPath);
    if (!args.verifyPath.empty())
        return qm::VerifyRunCommand(args.verifyPath);
    if (!args.removePath.empty())
        return qm::RemoveOutputsCommand(args.removePath);

    // The commands above work from a path of their own; from here on the data folder is needed, by
    // --runs as well.
    const std::string dataFolder = qm::ResolveDataFolder(args.dataFolder);
    if (!args.runsTask.empty())
        return qm::ListRunsCommand(dataFolder, args.runsTask);
    // Copies, because a TASK name puts its own two paths in their place while args stays constant.
    std::string settingsPath = args.settingsPath;
    std::string filesPath = args.filesPath;
    if (args.haveTask) {
        // Earlier versions kept their tasks beside the program; they go to the default folder once.
        // A dry run moves nothing either.
        if (qm::DataFolderIsDefault(args.dataFolder) && !args.dryRun) {
            // Whatever the move reports is printed, and the command goes on to load the task all
            // the same.
            const qm::FormerTasksMove moved = qm::MoveFormerTasks(qm::ExecutableFolder(), dataFolder);
            if (!moved.message.empty())
                std::fprintf(stderr, "%s: %s\n", kProgram, moved.message.c_str());
        }
        // LoadTask opens the two files named here, so the move above has to come before it.
        const std::string stem = qm::TaskFileStem(dataFolder, args.task);
        settingsPath = stem + ".ttp";
        filesPath = stem + ".edt";
    }

    qm::TaskSettings settings;
    qm::TaskFileList files;
    std::string error;
    // Settings or a list that cannot be loaded give status 2, the same as a usage error, as the
    // help text says.
    if (!qm::LoadTask(settingsPath, filesPath, settings, files, error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return kExitUsage;
    }

    // Joining needs the task's settings and list but treats no input again, so it has its own
    // small set of callbacks without a progress line and returns before the run is set up.
    if (args.joinShards > 0) {
        qm::RunCallbacks callbacks;
        callbacks.problem = [](const std::string& message) {
            std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
        };
        callbacks.mergeCompleted = [](const std::string& folder) { std::printf("%s\n", folder.c_str()); };
        const qm::RunSummary summary = qm::JoinMergeShards(settings, files, dataFolder, args.joinShards, callbacks);
        std::puts("Vell down!");
        return summary.problems > 0 ? kExitProblems : kExitDone;
    }

    if (args.rerunChanged) {
        qm::TaskFileList again;
        bool hadRecords = false;
        // The list is narrowed only when hadRecords comes back true. Otherwise files stays whole
        // and every input is run.
        if (!qm::InputsToRunAgain(dataFolder, recordTask(args), settings, files, again, hadRecords, error)) {
            std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
            return kExitUsage;
        }
        if (hadRecords) {
            if (!args.quiet)
                std::printf("%zu of %zu inputs to run again\n", again.size(), files.size());
            // With nothing to run again the command is done, and it returns before RecordedRun, so
            // it adds no record.
            if (again.empty()) {
                if (!args.quiet)
                    std::puts("Vell down!");
                return kExitDone;
            }
            // From here on files.size() is the narrowed count, which is what the run is given and
            // what the line about a stopped run shows.
            files = std::move(again);
        }
    }

    // Nothing unfinished is left yet: a signal before the run ends the program at once.
    if (qm::StopSignal() != 0)
        return qm::StopExitStatus();
    // Governs the lines on standard output only. A dry run leaves them out because PrintPreview
    // gives its own account; the data for --report is gathered in either case.
    const bool report = !args.quiet && !args.dryRun;
    // The callbacks below that print call clear() first, so that their text does not land on a
    // progress line still showing.
    qm::ProgressLine progress(!args.quiet);
    std::string jsonLines;
    std::vector<qm::FileReport> dryRunReports; // the preview completes them once the run ends
    // The callbacks hold references to progress, jsonLines, dryRunReports and args, so those have
    // to live until the run has returned; they are declared before it for that reason.
    qm::RunCallbacks callbacks;
    if (progress.enabled())
        callbacks.bytes = [&](const qm::RunProgress& p) { progress.show(p); };
    callbacks.problem = [&](const std::string& message) {
        progress.clear();
        std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    };
    callbacks.mergeCompleted = [&](const std::string& folder) {
        if (!report)
            return;
        progress.clear();
        std::printf("%s\n", folder.c_str());
        // Standard output is buffered in blocks when it goes to a pipe or a file; the flush lets a
        // reader see the folder at once.
        std::fflush(stdout);
    };
    callbacks.fileDone = [&](const qm::FileReport& file) {
        // A dry run keeps the reports themselves, as PreviewReportLines takes them together with
        // the finished preview. In a real run each one becomes its JSON line right away. Without
        // --report neither is kept.
        if (!args.reportPath.empty() && args.dryRun)
            dryRunReports.push_back(file);
        else if (!args.reportPath.empty())
            jsonLines += qm::FileReportJson(file) + "\n";
        if (!report)
            return;
        progress.clear();
        std::printf("%s\n", qm::FileReportLine(file).c_str());
    };

    qm::RunOptions options;
    // Points at the flag the signal handler sets, a global of the process, so the pointer holds
    // for the whole run.
    options.stop = &qm::StopRequested();
    options.lineEnds = args.lineEnds;
    options.encoding = args.encoding;
    options.shardIndex = args.shardIndex;
    options.shardCount = args.shardCount;
    options.jobs = args.jobs;
    // Megabytes to bytes: 256 becomes 268,435,456. The cast has to come before the shift, because
    // the largest limit, 1,048,576, becomes 2 to the power of 40, which does not fit a 32-bit int.
    options.lineLimit = static_cast<std::size_t>(args.lineLimit) << 20;
    qm::RunSummary summary;
    if (args.dryRun) {
        // --encoding goes before the task's own setting. Its name was checked while parsing, but
        // the one in the settings was not checked here, so a name FindEncoding does not know makes
        // the preview use UTF-8.
        const qm::TextEncoding* encoding = qm::FindEncoding(args.encoding.empty() ? settings.encoding : args.encoding);
        qm::RunPreview preview(files, dataFolder, args.lineEnds, encoding ? *encoding : qm::Utf8Encoding());
        // The preview lives only in this block, so options.sink must not be used after it.
        options.sink = &preview;
        summary = qm::RunTaskFiles(settings, files, dataFolder, static_cast<int>(files.size()), options, callbacks);
        progress.clear();
        qm::PrintPreview(preview, stdout);
        // jsonLines is still empty here, since in a dry run fileDone fills dryRunReports instead.
        // Without --report that list is empty too, and the result is not written anywhere.
        jsonLines = qm::PreviewReportLines(dryRunReports, preview);
    } else if (args.noRecord) {
        // The same call as in the dry run, but with no sink set in the options.
        summary = qm::RunTaskFiles(settings, files, dataFolder, static_cast<int>(files.size()), options, callbacks);
        progress.clear();
    } else {
        std::string recordPath;
        // A text in error after the run is taken as a record that failed to be written, so
        // whatever an earlier call left there has to go first.
        error.clear();
        summary = qm::RecordedRun(recordTask(args), settings, files, dataFolder, static_cast<int>(files.size()),
                                  options, callbacks, recordPath, error);
        progress.clear();
        // A record that could not be written is reported, but this text alone does not change the
        // exit status.
        if (!error.empty())
            std::fprintf(stderr, "%s: the run's record was not written: %s\n", kProgram, error.c_str());
    }
    // Comes before the test for a stop, so that a stopped run leaves its report too. Without
    // --report the left side is true and nothing is written.
    const bool reportWritten = args.reportPath.empty() || writeReport(args.reportPath, jsonLines);
    // When the run stopped but no signal was received, the code goes on to the closing line and
    // the ordinary status.
    if (summary.stopped) {
        std::fprintf(stderr, "%s: %s\n", kProgram,
                     qm::StoppedLine(summary.files, static_cast<int>(files.size())).c_str());
        if (qm::StopSignal() != 0)
            return qm::StopExitStatus();
    }
    // Printed after a run with problems as well; only the exit status tells the two apart.
    if (!args.quiet)
        std::puts("Vell down!");
    // Groups as (problems or report not written) ? 1 : 0, so a report that failed gives status 1
    // even when every file went well.
    return summary.problems > 0 || !reportWritten ? kExitProblems : kExitDone;
}

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit then fails the write, which is reported, instead of killing the run.
    std::signal(SIGXFSZ, SIG_IGN);
    // Installed before the arguments are read, so a first signal during loading sets the flag,
    // which run tests once before it starts the task.
    qm::InstallStopSignals();

    Arguments args;
    // Returns without finishStandardOutput, as parsing prints nothing to standard output.
    if (std::string wrong = parseArguments(argc, argv, args); !wrong.empty())
        return usageError(wrong);
    // Standard output is closed in here, so nothing may be printed to it afterwards.
    return finishStandardOutput(run(args));
}
