// The folder reader: what it answers for each entry is what stat, lstat and
// access answer on the entry's full path, and the folder's own state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/folderreader.h"
#include "temp_dir.h"

using platform::EntryKind;
using platform::FolderOpen;
using platform::FolderReader;
using testing_support::TempDir;

namespace {

// The exact mode comes from chmod: the umask can clear bits of a mode given to open, but not of
// one given to chmod. A failed ASSERT ends this helper and not its caller, which goes on with the
// failure recorded.
void MakeFile(const std::string& path, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    ::close(fd);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// What the full path says, one system call per answer.
struct FullPathAnswers
{
    // About the entry itself, while the three answers below are about what a link leads to: a
    // dangling link has link true and kind Missing.
    bool link;
    EntryKind kind;
    bool enter;
    bool read;
};

// For "to-dir" this gives link true and kind Folder; for "dangling", link true, kind Missing and
// both permissions false, since access follows links as stat does.
FullPathAnswers AnswersOf(const std::string& path)
{
    FullPathAnswers a{};
    struct stat info;
    // Taken before stat overwrites the shared info; the && keeps st_mode from being read when
    // lstat failed and filled nothing in.
    a.link = ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    // Any failure of stat counts as Missing, not just an absent target: the link that points to
    // itself fails here with ELOOP.
    if (::stat(path.c_str(), &info) != 0) {
        a.kind = EntryKind::Missing;
    } else if (S_ISDIR(info.st_mode)) {
        a.kind = EntryKind::Folder;
    } else {
        a.kind = S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
    }
    // Asked of the system instead of worked out from the mode, because root may read "locked" and
    // an ordinary user may not.
    a.enter = ::access(path.c_str(), X_OK) == 0;
    a.read = ::access(path.c_str(), R_OK) == 0;
    return a;
}

// Builds one folder of eleven entries covering the cases the reader must tell apart: modes, a
// fifo, links to each kind, and links that lead nowhere.
class FolderReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        MakeFile(m_dir.file("file"), 0644);
        MakeFile(m_dir.file("locked"), 0);
        MakeFile(m_dir.file("exec"), 0755);
        ASSERT_EQ(::mkdir(m_dir.file("dir").c_str(), 0755), 0);
        // A mode of 0 needs no chmod afterwards, since the umask can only take bits away.
        ASSERT_EQ(::mkdir(m_dir.file("shut").c_str(), 0), 0);
        ASSERT_EQ(::mkfifo(m_dir.file("fifo").c_str(), 0644), 0);
        // Link targets are relative, so they resolve from the folder that holds the link, wherever
        // the temporary folder lies.
        ASSERT_EQ(::symlink("dir", m_dir.file("to-dir").c_str()), 0);
        ASSERT_EQ(::symlink("file", m_dir.file("to-file").c_str()), 0);
        ASSERT_EQ(::symlink("fifo", m_dir.file("to-fifo").c_str()), 0);
        ASSERT_EQ(::symlink("nowhere", m_dir.file("dangling").c_str()), 0);
        ASSERT_EQ(::symlink("loop", m_dir.file("loop").c_str()), 0);
    }
    // Gives "shut" its permissions back, as an ordinary user's walk through the tree could not
    // open a folder of mode 0.
    void TearDown() override { ::chmod(m_dir.file("shut").c_str(), 0755); }

    // A folder "many" of 1000 files with long names, so that they fill more than
    // one read of the buffer: the number and kPadding x's.
    static constexpr std::size_t kPadding = 200;
    // Names are 201 to 203 bytes long, 202,890 bytes together before any record overhead. The
    // check on mkdir is an EXPECT because gtest's fatal asserts need a function returning void.
    std::string MakeMany()
    {
        const std::string many = m_dir.file("many");
        EXPECT_EQ(::mkdir(many.c_str(), 0755), 0);
        const std::string padding(kPadding, 'x');
        for (int i = 0; i < 1000; ++i) {
            MakeFile(many + "/" + std::to_string(i) + padding, 0644);
        }
        return many;
    }

    TempDir m_dir;
};

TEST_F(FolderReaderTest, EachEntryAnswersAsItsFullPath)
{
    FolderReader reader(m_dir.path());
    ASSERT_EQ(reader.state(), FolderOpen::Opened);
    std::map<std::string, int> seen;
    while (reader.next()) {
        const std::string name(reader.name(), reader.nameLength());
        SCOPED_TRACE(name);
        // Counting instead of merely noting the name lets the comparison at the end catch an entry
        // listed twice.
        ++seen[name];
        const FullPathAnswers expected = AnswersOf(m_dir.path() + "/" + name);
        // Asked twice, in another order the second time: the answers are kept.
        for (int round = 0; round < 2; ++round) {
            // For "to-dir" kind follows the link and isSymLink does not, so the order is swapped
            // to show that neither answer spoils the other.
            if (round == 0) {
                EXPECT_EQ(reader.kind(), expected.kind);
                EXPECT_EQ(reader.isSymLink(), expected.link);
            } else {
                EXPECT_EQ(reader.isSymLink(), expected.link);
                EXPECT_EQ(reader.kind(), expected.kind);
            }
            EXPECT_EQ(reader.mayEnter(), expected.enter);
            EXPECT_EQ(reader.mayRead(), expected.read);
        }
    }
    EXPECT_FALSE(reader.next()); // and it stays at the end
    // Thirteen names: the eleven of SetUp plus the two dot entries. One comparison finds missing,
    // extra and repeated names.
    const std::map<std::string, int> all = {
        {".", 1},    {"..", 1},     {"file", 1},    {"locked", 1},  {"exec", 1},     {"dir", 1}, {"shut", 1},
        {"fifo", 1}, {"to-dir", 1}, {"to-file", 1}, {"to-fifo", 1}, {"dangling", 1}, {"loop", 1}};
    EXPECT_EQ(seen, all);
}

TEST_F(FolderReaderTest, ManyEntriesSpanSeveralReads)
{
    const std::string many = MakeMany();
    FolderReader reader(many);
    std::map<std::string, int> seen;
    while (reader.next()) {
        ++seen[std::string(reader.name(), reader.nameLength())];
        // The name must also work as a C string, ending exactly at nameLength.
        EXPECT_EQ(reader.name()[reader.nameLength()], '\0');
    }
    // 1000 files plus "." and "..". The size counts distinct names, so the loop below is still
    // needed to find doubles.
    EXPECT_EQ(seen.size(), 1002u);
    for (const auto& entry : seen) {
        EXPECT_EQ(entry.second, 1) << entry.first;
    }
}

// Kept entries come again after a rewind exactly as first read, without a second
// read of the folder (what changed since is not seen), and they still answer;
// a rewind half-way gives the kept ones, then the rest of the folder.
TEST_F(FolderReaderTest, KeptEntriesComeAgainWithoutASecondRead)
{
    const std::string many = MakeMany();
    const std::string padding(kPadding, 'x');
    ASSERT_EQ(::mkdir((many + "/sub").c_str(), 0755), 0);
    // Leaves the reader at its end, so a second listing from the same reader needs a rewind first.
    const auto readAll = [](FolderReader* reader) {
        std::vector<std::string> names;
        while (reader->next()) {
            names.emplace_back(reader->name(), reader->nameLength());
        }
        return names;
    };
    FolderReader reader(many);
    // Called before the first next(), so that no entry goes by unkept.
    reader.keepEntries();
    const std::vector<std::string> first = readAll(&reader);
    // 1000 files, "sub" and the two dot entries.
    ASSERT_EQ(first.size(), 1003u);
    // One name is added and one removed between the passes. A second read of the folder would show
    // "later" and lack the file numbered 0, so equality with the first list rules it out.
    MakeFile(many + "/later", 0644);
    ASSERT_EQ(::unlink((many + "/0" + padding).c_str()), 0);
    reader.rewind();
    std::vector<std::string> again;
    while (reader.next()) {
        again.emplace_back(reader.name(), reader.nameLength());
        EXPECT_EQ(reader.name()[reader.nameLength()], '\0');
        // Two entries that still exist are questioned after the rewind, one of each kind, as kept
        // entries must answer for themselves and not just give names.
        if (again.back() == "sub") {
            EXPECT_EQ(reader.kind(), EntryKind::Folder);
        } else if (again.back() == "1" + padding) {
            EXPECT_EQ(reader.kind(), EntryKind::File);
            EXPECT_TRUE(reader.mayRead());
        }
    }
    EXPECT_EQ(again, first);
    EXPECT_FALSE(reader.next());

    FolderReader half(many);
    half.keepEntries();
    std::vector<std::string> some;
    // Stops after ten of 1003 entries, well before the end, so the rewind meets a partly read
    // folder.
    for (int i = 0; i < 10 && half.next(); ++i) {
        some.emplace_back(half.name(), half.nameLength());
    }
    half.rewind();
    const std::vector<std::string> whole = readAll(&half);
    // Must be fatal: the std::equal below reads some.size() elements of whole without checking
    // where whole ends.
    ASSERT_GE(whole.size(), some.size());
    EXPECT_TRUE(std::equal(some.begin(), some.end(), whole.begin()));
    // A reader that keeps nothing supplies the reference. The folder does not change between the
    // two listings, so order is compared too.
    FolderReader plain(many);
    EXPECT_EQ(whole, readAll(&plain));
}

TEST_F(FolderReaderTest, TheFolderItself)
{
    struct Case
    {
        std::string path;
        FolderReader::FinalLink finalLink;
        FolderOpen state;
    };
    // A refused link and a path that is no folder both report Missing, the same as an absent path;
    // no row expects Unreadable, which has its own test.
    const Case cases[] = {
        {m_dir.file("dir"), FolderReader::FinalLink::Follow, FolderOpen::Opened},
        {m_dir.file("dir"), FolderReader::FinalLink::Refuse, FolderOpen::Opened},
        {m_dir.file("to-dir"), FolderReader::FinalLink::Follow, FolderOpen::Opened},
        {m_dir.file("to-dir"), FolderReader::FinalLink::Refuse, FolderOpen::Missing},
        {m_dir.file("to-dir/"), FolderReader::FinalLink::Refuse, FolderOpen::Opened}, // resolved by the slash
        {m_dir.file("file"), FolderReader::FinalLink::Follow, FolderOpen::Missing},
        {m_dir.file("fifo"), FolderReader::FinalLink::Follow, FolderOpen::Missing}, // never blocks
        {m_dir.file("nowhere"), FolderReader::FinalLink::Follow, FolderOpen::Missing},
        {m_dir.file("dangling"), FolderReader::FinalLink::Follow, FolderOpen::Missing},
        {m_dir.file("loop"), FolderReader::FinalLink::Follow, FolderOpen::Missing},
        {m_dir.file("file/x"), FolderReader::FinalLink::Follow, FolderOpen::Missing},
        {"", FolderReader::FinalLink::Follow, FolderOpen::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.finalLink == FolderReader::FinalLink::Refuse ? " refusing links" : ""));
        FolderReader reader(c.path, c.finalLink);
        EXPECT_EQ(reader.state(), c.state);
        if (c.state != FolderOpen::Opened) {
            // A reader that failed to open must still accept next() and report the end at once.
            EXPECT_FALSE(reader.next());
        }
    }
}

// A folder that exists but may not be read lists nothing; as root it opens.
TEST_F(FolderReaderTest, AFolderThatMayNotBeRead)
{
    FolderReader reader(m_dir.file("shut"));
    // Root passes the permission check on a folder of mode 0, so the expected state depends on who
    // runs the test.
    if (::geteuid() == 0) {
        EXPECT_EQ(reader.state(), FolderOpen::Opened);
        return;
    }
    EXPECT_EQ(reader.state(), FolderOpen::Unreadable);
    EXPECT_FALSE(reader.next());
    // "shut" is no link, so refusing links must not turn its Unreadable into Missing.
    FolderReader refusing(m_dir.file("shut"), FolderReader::FinalLink::Refuse);
    EXPECT_EQ(refusing.state(), FolderOpen::Unreadable);
}

} // namespace
