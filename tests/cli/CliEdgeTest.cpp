#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::Fixture;

const QString kProgram = QStringLiteral(CALVENOR_BIN_DIR "/calvenor-join");

// Runs every script in a mount namespace of its own whose /dev is a fresh tmpfs holding only
// what the scripts need, made here: the machine's own /dev entries are never within the
// program's reach, even when it runs as root and a fault would replace what it writes to.
// Status 77 tells that the namespace could not be made.
constexpr char kPrivateDev[] =
    "mount -t tmpfs none /dev && ln -s /proc/self/fd /dev/fd && "
    "ln -s /proc/self/fd/0 /dev/stdin && ln -s /proc/self/fd/1 /dev/stdout && "
    "ln -s /proc/self/fd/2 /dev/stderr && mknod -m 666 /dev/null c 1 3 && "
    "mknod -m 666 /dev/full c 1 7 || exit 77; export LC_ALL=C; exec bash -c \"$0\" \"$@\"";

// A script run from the fixture's folder with the program as $0, a.csv as $1 and b.csv as $2.
// It ends with the program's status and prints on standard output what it checks.
struct ScriptCase {
  const char* name;
  const char* script;
  int status;
  QByteArray out;
  QByteArray err;
};

std::string CaseName(const ::testing::TestParamInfo<ScriptCase>& info) { return info.param.name; }

class CliEdgeTest : public ::testing::TestWithParam<ScriptCase> {
 protected:
  void SetUp() override {
    a_ = fx_.Write(QStringLiteral("a.csv"), "x1\nx2\n");
    b_ = fx_.Write(QStringLiteral("b.csv"), "y1\r\ny2\r\ny3\r\n");
  }
  Fixture fx_;
  QString a_, b_;
};

// True when this process may make a mount namespace of its own (it runs as root).
bool PrivateDevAvailable() {
  static const bool available = [] {
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
  }();
  return available;
}

TEST_P(CliEdgeTest, GivesWhatItShould) {
  if (!PrivateDevAvailable()) GTEST_SKIP() << "no private mount namespace here";
  const ScriptCase& c = GetParam();
  QProcess process;
  process.setWorkingDirectory(fx_.Path());
  process.start(QStringLiteral("unshare"),
                {QStringLiteral("-m"), QStringLiteral("bash"), QStringLiteral("-c"),
                 QString::fromLatin1(kPrivateDev), QString::fromLatin1(c.script), kProgram,
                 QStringLiteral("a.csv"), QStringLiteral("b.csv")});
  ASSERT_TRUE(process.waitForFinished(120000));
  if (process.exitCode() == 77) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(process.readAllStandardOutput(), c.out);
  EXPECT_EQ(process.readAllStandardError(), c.err);
  EXPECT_EQ(process.exitCode(), c.status);
  // Nothing of the program's own stays behind: no hidden file but what a script made.
  const QStringList hidden =
      QDir(fx_.Path()).entryList(QStringList{QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
  for (const QString& name : hidden) {
    const bool ours = name.contains(QStringLiteral(".calvenor-"));
    EXPECT_FALSE(ours && !name.endsWith(QStringLiteral("Live1234"))) << name.toStdString();
  }
}

const QByteArray kJoined = "x1\r\nx2\r\n";
const QByteArray kNoFolder =
    "calvenor-join: Folder does not exist. Please select another folder.\n";

// What each kind of output gives. Special files are written where they are; a link is followed
// and its target replaced.
const ScriptCase kOutputKinds[] = {
    {"RegularFileReplaced",
     "printf 'old\\n' > out.csv; \"$0\" -q \"$1\" -o out.csv; s=$?; cat out.csv; exit $s", 0,
     kJoined, ""},
    {"LinkFollowedAndTargetReplaced",
     "printf 'old\\n' > t.csv; ln -s t.csv l.csv; \"$0\" -q \"$1\" -o l.csv; s=$?; "
     "readlink l.csv; cat t.csv; exit $s",
     0, "t.csv\n" + kJoined, ""},
    {"LinkToAnInputIsRefused",
     "printf 'old\\n' > t.csv; ln -s t.csv l.csv; \"$0\" -q \"$1\" t.csv -o l.csv; s=$?; "
     "cat t.csv; exit $s",
     2, "old\n",
     "calvenor-join: The output file l.csv is in the list of files to join. Remove it from the "
     "list or choose another output folder.\n"},
    {"LinkToAMissingFileCreatesIt",
     "ln -s t.csv l.csv; \"$0\" -q \"$1\" -o l.csv; s=$?; readlink l.csv; cat t.csv; exit $s", 0,
     "t.csv\n" + kJoined, ""},
    {"LinkIntoAMissingFolder",
     "ln -s no/t.csv l.csv; \"$0\" -q \"$1\" -o l.csv; s=$?; readlink l.csv; exit $s", 1,
     "no/t.csv\n", "calvenor-join: Cannot create l.csv: No such file or directory\n"},
    {"CharacterDeviceWrittenInPlace",
     "mknod zero c 1 5; \"$0\" -q \"$1\" -o zero; s=$?; test -c zero && echo device; exit $s", 0,
     "device\n", ""},
    {"DevNullWrittenInPlace",
     "\"$0\" -q \"$1\" -o /dev/null; s=$?; test -c /dev/null && echo device; exit $s", 0,
     "device\n", ""},
    {"DevFullFailsInPlace",
     "\"$0\" -q \"$1\" -o /dev/full; s=$?; test -c /dev/full && echo device; exit $s", 1,
     "device\n", "calvenor-join: Cannot write to /dev/full: No space left on device\n"},
    {"NamedPipeWrittenInPlace",
     "mkfifo q; cat q > got & \"$0\" -q \"$1\" -o q; s=$?; wait; test -p q && cat got; exit $s", 0,
     kJoined, ""},
    {"NamedPipeWhoseReaderComesLate",
     "mkfifo q; (sleep 0.3; cat q > got) & \"$0\" -q \"$1\" -o q; s=$?; wait; cat got; exit $s", 0,
     kJoined, ""},
    {"NamedPipeOfAJoinThatReadsNothing",
     "mkfifo q; cat q > got & \"$0\" -q -H missing.csv -o q; s=$?; wait; wc -c < got; exit $s", 1,
     "0\n",
     "calvenor-join: Cannot open for reading missing.csv: No such file or directory\n"
     "calvenor-join: Nothing was written to q: none of the files could be read\n"},
    {"DescriptorEntry", "\"$0\" -q \"$1\" -o /dev/fd/3 3> got; s=$?; cat got; exit $s", 0, kJoined,
     ""},
    {"DescriptorEntryAppendedTo",
     "printf 'log\\n' > got; \"$0\" -q \"$1\" -o /dev/fd/3 3>> got; s=$?; cat got; exit $s", 0,
     "log\n" + kJoined, ""},
    {"StandardOutputEntryIntoAPipe",
     "\"$0\" -q \"$1\" -o /dev/stdout | cat; s=${PIPESTATUS[0]}; test -L /dev/stdout && echo link; "
     "exit $s",
     0, kJoined + "link\n", ""},
    {"StandardOutputEntryIntoAFile",
     "\"$0\" -q \"$1\" -o /dev/stdout > got; s=$?; cat got; exit $s", 0, kJoined, ""},
    {"SocketDescriptorEntry",
     "python3 -c 'import socket, subprocess, sys\n"
     "mine, theirs = socket.socketpair()\n"
     "run = subprocess.Popen(sys.argv[1:], stdout=theirs)\n"
     "theirs.close()\n"
     "sys.stdout.write(mine.makefile(\"rb\").read().decode())\n"
     "sys.exit(run.wait())' \"$0\" -q \"$1\" -o /dev/fd/1",
     0, kJoined, ""},
    {"ProcessSubstitution",
     "\"$0\" -q \"$1\" -o >(gzip > got.gz); s=$?; wait $!; zcat got.gz; exit $s", 0, kJoined, ""},
    {"MissingFolder", "\"$0\" -q \"$1\" -o no/out.csv", 2, "", kNoFolder},
    {"Folder",
     "mkdir taken; \"$0\" -q \"$1\" -o taken; s=$?; test -d taken && echo folder; exit $s", 1,
     "folder\n", "calvenor-join: Cannot create taken: Is a directory\n"},
    {"ReadOnlyFolderWithAWritableOutput",
     "mkdir ro; printf 'old\\n' > ro/out.csv; chmod 666 ro/out.csv; chmod 555 ro; chmod 755 .; "
     "setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" -q \"$1\" -o ro/out.csv; s=$?; "
     "cat ro/out.csv; exit $s",
     1, "old\n",
     "calvenor-join: Cannot replace ro/out.csv: Permission denied (the new out.csv is made beside "
     "the old one, and its folder takes no new file; the old one was left untouched)\n"},
    {"ReadOnlyFolderNewOutput",
     "mkdir ro; chmod 555 ro; chmod 755 .; setpriv --reuid=65534 --regid=65534 --clear-groups "
     "\"$0\" -q \"$1\" -o ro/out.csv; s=$?; ls -A ro; exit $s",
     1, "", "calvenor-join: Cannot create ro/out.csv: Permission denied\n"},
};
INSTANTIATE_TEST_SUITE_P(OutputKinds, CliEdgeTest, ::testing::ValuesIn(kOutputKinds), CaseName);

// A replaced output keeps its permissions, and its owner and group where the caller may set
// them; a new one gets the umask's.
const ScriptCase kPermissions[] = {
    {"ModeOwnerAndGroupKept",
     "printf 'old\\n' > out.csv; chmod 640 out.csv; chown 65534:65534 out.csv; "
     "\"$0\" -q \"$1\" -o out.csv; s=$?; stat -c '%a %u %g' out.csv; exit $s",
     0, "640 65534 65534\n", ""},
    {"LinkTargetModeKept",
     "printf 'old\\n' > t.csv; chmod 600 t.csv; ln -s t.csv l.csv; \"$0\" -q \"$1\" -o l.csv; "
     "s=$?; stat -c %a t.csv; exit $s",
     0, "600\n", ""},
    {"NewOutputTakesTheUmask",
     "umask 027; \"$0\" -q \"$1\" -o new.csv; s=$?; stat -c %a new.csv; exit $s", 0, "640\n", ""},
    {"OtherUsersFileKeepsItsModeButNotItsGroupPermissions",
     "printf 'old\\n' > out.csv; chmod 664 out.csv; chmod 777 .; "
     "setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" -q \"$1\" -o out.csv; s=$?; "
     "stat -c '%a %u' out.csv; cat out.csv; exit $s",
     0, "604 65534\n" + kJoined, ""},
};
INSTANTIATE_TEST_SUITE_P(Permissions, CliEdgeTest, ::testing::ValuesIn(kPermissions), CaseName);

// When no input can be read the old output stays as it was, and the report says so.
const ScriptCase kNothingRead[] = {
    {"Vertical",
     "printf 'PREVIOUS\\r\\n' > keep.csv; \"$0\" -o keep.csv typo.csv; s=$?; cat keep.csv; "
     "exit $s",
     1, "PREVIOUS\r\n",
     "calvenor-join: Cannot open for reading typo.csv: No such file or directory\n"
     "calvenor-join: Nothing was written to keep.csv: none of the files could be read (the old "
     "keep.csv was left untouched)\n"},
    {"Horizontal",
     "printf 'PREVIOUS\\r\\n' > keep.csv; \"$0\" -H -o keep.csv typo.csv; s=$?; cat keep.csv; "
     "exit $s",
     1, "PREVIOUS\r\n",
     "calvenor-join: Cannot open for reading typo.csv: No such file or directory\n"
     "calvenor-join: Nothing was written to keep.csv: none of the files could be read (the old "
     "keep.csv was left untouched)\n"},
    {"NoOldOutput", "\"$0\" -q -o new.csv typo.csv; s=$?; test -e new.csv && echo written; exit $s",
     1, "",
     "calvenor-join: Cannot open for reading typo.csv: No such file or directory\n"
     "calvenor-join: Nothing was written to new.csv: none of the files could be read\n"},
};
INSTANTIATE_TEST_SUITE_P(NothingRead, CliEdgeTest, ::testing::ValuesIn(kNothingRead), CaseName);

// Standard descriptors that were closed are never taken for something else.
const ScriptCase kClosedDescriptors[] = {
    {"StandardInputClosed",
     "\"$0\" -o o.csv - \"$1\" <&-; s=$?; test -e o.csv && echo written; exit $s", 2, "",
     "calvenor-join: Cannot read -: standard input is closed\n"},
    {"StandardOutputClosed", "\"$0\" -q -o - \"$1\" >&-; s=$?; ls -A | grep -v csv; exit $s", 2, "",
     "calvenor-join: Cannot write to -: standard output is closed\n"},
    {"AllClosedButNoneUsed", "\"$0\" -o o.csv \"$1\" <&- >&- 2>&-; s=$?; cat o.csv; exit $s", 0,
     kJoined, ""},
};
INSTANTIATE_TEST_SUITE_P(ClosedDescriptors, CliEdgeTest, ::testing::ValuesIn(kClosedDescriptors),
                         CaseName);

// Named pipes as inputs wait for their writers, as cat does; a wait can be stopped by Ctrl-C.
const ScriptCase kNamedPipeInputs[] = {
    {"LateWriter",
     "mkfifo p; (sleep 0.5; printf 'late\\n' > p) & \"$0\" -q -o o.csv \"$1\" p \"$2\"; s=$?; "
     "cat o.csv; exit $s",
     0, kJoined + "late\r\ny1\r\ny2\r\ny3\r\n", ""},
    {"LateWriterSideBySide",
     "mkfifo p; (sleep 0.5; printf 'late\\n' > p) & \"$0\" -q -H --comma -o - \"$1\" p", 0,
     "x1,late\r\nx2\r\n", ""},
    {"WriterThatWritesNothing", "mkfifo p; (sleep 0.3; : > p) & \"$0\" -q -o - \"$1\" p \"$2\"", 0,
     kJoined + "y1\r\ny2\r\ny3\r\n", ""},
    {"CtrlCWhileWaitingForAWriter",
     "mkfifo p; printf 'old\\n' > o.csv; \"$0\" -q -o o.csv \"$1\" p & pid=$!; sleep 0.5; "
     "kill -INT $pid; wait $pid; s=$?; cat o.csv; exit $s",
     130, "old\n", ""},
    {"SourceColumnOfAProcessSubstitution",
     "\"$0\" -q --source-column <(printf 'x\\n') -o - | sed 's/[0-9][0-9]*,/N,/'", 0,
     "/dev/fd/N,x\r\n", ""},
};
INSTANTIATE_TEST_SUITE_P(NamedPipeInputs, CliEdgeTest, ::testing::ValuesIn(kNamedPipeInputs),
                         CaseName);

// A run killed at any point leaves nothing of its own; a later run removes the named temporary
// files of runs that no longer run, and only those.
const ScriptCase kLeftovers[] = {
    {"KilledRunsLeaveNothing",
     "mkfifo p; for t in 0.1 0.3 0.6; do for how in --vertical -H; do "
     "{ seq 1 200000; exec sleep 5; } > p & w=$!; "
     "\"$0\" -q $how -o out.csv \"$1\" p & pid=$!; sleep $t; kill -9 $pid; wait $pid; "
     "kill $w; wait $w; done; done 2> /dev/null; ls -A; exit 0",
     0, "a.csv\nb.csv\np\n", ""},
    {"KilledRunsNamedTemporariesGoAtTheNextRun",
     "printf 'x\n' > .out.csv.calvenor-999999999-AbCdEfGh; dead=$(sh -c 'echo $$'); "
     "printf 'x\n' > .joined.calvenor-$dead-AbCdEfGh; \"$0\" -q \"$1\" -o out.csv; s=$?; ls -A; "
     "exit $s",
     0, "a.csv\nb.csv\nout.csv\n", ""},
    {"DeadRunsTemporariesRemoved",
     "dead=$(sh -c 'echo $$'); printf x > .out.csv.calvenor-$dead-AbCdEfGh; "
     "printf x > .other.csv.calvenor-$dead-AbCdEfG1; "
     "printf x > .out.csv.calvenor-$$-Live1234; printf x > .out.csv.keep; "
     "\"$0\" -q \"$1\" -o out.csv; s=$?; ls -A | grep -v '\\.calvenor-'$$'-'; "
     "ls -A | grep -c Live1234; exit $s",
     0, ".out.csv.keep\na.csv\nb.csv\nout.csv\n1\n", ""},
};
INSTANTIATE_TEST_SUITE_P(Leftovers, CliEdgeTest, ::testing::ValuesIn(kLeftovers), CaseName);

// A first record far beyond any buffer, read from a pipe, still gives every column its pad.
const ScriptCase kLongFirstRecord[] = {
    {"PadOfAWideHeaderFromAPipe",
     "awk 'BEGIN { for (i = 0; i < 200000; i++) printf \"c%d,\", i; print \"end\"; print \"v\" }' "
     "| \"$0\" -q -H --comma --pad - \"$2\" -o - | tail -n 1 | tr -cd , | wc -c",
     0, "200001\n", ""},
    {"WideHeaderOnceFromAPipe",
     "awk 'BEGIN { for (i = 0; i < 300000; i++) printf \"c%d;\", i; print \"end\"; print \"v\" }' "
     "> wide.csv; cat wide.csv | \"$0\" -q --records --header-once - wide.csv -o out.csv; "
     "s=$?; wc -l < out.csv; head -n 1 out.csv | tr -cd ';' | wc -c; exit $s",
     0, "3\n300000\n", ""},
};
INSTANTIATE_TEST_SUITE_P(LongFirstRecord, CliEdgeTest, ::testing::ValuesIn(kLongFirstRecord),
                         CaseName);

}  // namespace
}  // namespace calvenor
