// The listing through the folder's descriptor against QDir and QFileInfo, field
// by field and in order, on a folder that holds every kind of entry; and the
// emptiness test against the QDirIterator test it replaced. Both as the user
// the tests run as (root in CI) and as an unprivileged user, where the
// permission answers differ.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCodec>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "folvane_ui/folderlisting.h"
#include "folvane_ui/folvanelisting.h"
#include "folvane_ui/listingrules.h"
#include "unprivileged.h"

namespace {

// The emptiness test as it was written on QDirIterator and QFileInfo: the oracle.
bool referenceIsDirEmpty(const QString& path, int showFiles, const ListingRules& rules, int* entryCount)
{
    if (QFileInfo(path).isSymLink() || !QDir(path).exists()) {
        return true;
    }
    const QDir::Filters filters = folvane::emptinessFilters(showFiles, rules.bShowHidden);
    QDirIterator it(path, filters);
    int count = 0;
    bool listable = false;
    while (it.hasNext()) {
        it.next();
        ++count;
        if (!listable) {
            listable = rules.isListable(it.fileInfo());
        }
        if (listable && (entryCount == nullptr || count >= 101)) {
            break;
        }
    }
    if (entryCount != nullptr) {
        *entryCount = count;
    }
    return !listable;
}

class Fixture
{
public:
    // The tree is one level down, so that even its ".." is the test's own folder.
    Fixture() : m_dir(QDir::tempPath() + QStringLiteral("/folvane-listing-XXXXXX"))
    {
        m_root = QFile::encodeName(m_dir.path()) + "/top";
        m_valid = m_dir.isValid() && ::mkdir(m_root.constData(), 0755) == 0;
    }
    ~Fixture()
    {
        // Give every folder back its search and read bits so that the whole tree can be removed.
        for (const QByteArray& folder : m_locked) {
            ::chmod(folder.constData(), 0755);
        }
        // Also what Qt cannot name (the names that are not UTF-8).
        std::error_code ignored;
        std::filesystem::remove_all(m_root.toStdString(), ignored);
    }

    bool valid() const { return m_valid; }
    const QByteArray& root() const { return m_root; }
    QString top() const { return QFile::decodeName(m_root); }
    QString path(const QByteArray& relative) const { return QFile::decodeName(m_root + '/' + relative); }
    QByteArray bytes(const QByteArray& relative) const { return m_root + '/' + relative; }

    void file(const QByteArray& relative, mode_t mode = 0644)
    {
        const int fd = ::open(bytes(relative).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << relative.constData() << ": " << std::strerror(errno);
        ::close(fd);
        ASSERT_EQ(::chmod(bytes(relative).constData(), mode), 0);
    }
    void folder(const QByteArray& relative, mode_t mode = 0755)
    {
        ASSERT_EQ(::mkdir(bytes(relative).constData(), 0755), 0) << relative.constData();
        if (mode != 0755) {
            m_locked.push_back(bytes(relative));
        }
        // The mode goes on last, once what the folder holds is made (see lock()).
        m_modes.emplace_back(bytes(relative), mode);
    }
    void link(const QByteArray& target, const QByteArray& relative)
    {
        ASSERT_EQ(::symlink(target.constData(), bytes(relative).constData()), 0) << relative.constData();
    }
    void fifo(const QByteArray& relative)
    {
        ASSERT_EQ(::mkfifo(bytes(relative).constData(), 0644), 0) << relative.constData();
    }
    void socket(const QByteArray& relative)
    {
        const QByteArray where = bytes(relative);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(static_cast<std::size_t>(where.size()), sizeof(address.sun_path));
        std::memcpy(address.sun_path, where.constData(), static_cast<std::size_t>(where.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0)
            << std::strerror(errno);
        ::close(fd); // the socket file stays
    }
    // A character device of its own needs root; otherwise the row is left out, said so.
    void device(const QByteArray& relative)
    {
        if (::mknod(bytes(relative).constData(), S_IFCHR | 0644, makedev(1, 3)) != 0) {
            std::cout << "[   NOTE   ] no device node of the fixture's own (" << std::strerror(errno)
                      << "); the link to /dev/null stands for it\n";
        }
    }
    // Sets the folders' modes, deepest first.
    void lock()
    {
        for (auto it = m_modes.rbegin(); it != m_modes.rend(); ++it) {
            ASSERT_EQ(::chmod(it->first.constData(), it->second), 0);
        }
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_root;
    bool m_valid = false;
    std::vector<QByteArray> m_locked;
    std::vector<std::pair<QByteArray, mode_t>> m_modes;
};

// Every kind of entry, at the top of the fixture and, for the emptiness test, alone in a folder.
void buildEveryKind(Fixture* fx)
{
    fx->file("file");
    fx->folder("dir");
    fx->file("dir/inner.txt");
    fx->file(".hidden-file");
    fx->folder(".hidden-dir");
    fx->file(".hidden-dir/x");
    fx->file("a.txt");
    fx->file("b.TXT");
    fx->file("x.tar.gz");
    fx->file("trailing.");
    fx->file(".hidden.txt");
    fx->file("..twodots");
    fx->file("with space");
    fx->file("new\nline");
    fx->file("\xC3\xBCmlaut");            // ü
    fx->file("u\xCC\x88mlaut");           // u and a combining diaeresis
    fx->file("\xE6\x97\xA5\xE6\x9C\xAC"); // 日本
    fx->file("\xF0\x9F\x98\x80 smile");   // above U+FFFF: a surrogate pair in a QString
    fx->file("\xEF\xBC\xA1 fullwidth");   // U+FF21: after the pair in UTF-16 order
    fx->file("Zeta");
    fx->file("alpha");
    fx->file("_under");
    fx->file("~tilde");
    fx->file("bad\xFF");               // not UTF-8
    fx->file("lone\x81");              // a lone continuation byte
    fx->folder("dir\xFE");             // not UTF-8
    fx->file("over\xC0\xAFlong");      // an overlong '/'
    fx->file("sur\xED\xA0\x80rogate"); // an encoded surrogate
    fx->file("\xEF\xBB\xBF"
             "bom"); // a byte-order mark in front
    fx->file("locked-file", 0);
    fx->file("exec-file", 0755);
    fx->file("xonly-file", 0100);
    fx->file("wonly-file", 0200);
    fx->folder("locked-dir", 0);
    fx->folder("xonly-dir", 0111);
    fx->folder("ronly-dir", 0444);
    fx->file("ronly-dir/f");
    fx->folder("ronly-dir/d");
    fx->link("f", "ronly-dir/l");
    fx->link("d", "ronly-dir/ld");
    fx->link("link-to-file", "ronly-dir/dangling");
    fx->fifo("ronly-dir/p");
    fx->link("file", "link-to-file");
    fx->link("dir", "link-to-dir");
    fx->link(fx->root() + "/dir", "absolute-link-to-dir");
    fx->link("nowhere", "dangling");
    fx->link("loop-b", "loop-a");
    fx->link("loop-a", "loop-b");
    fx->link("self", "self");
    fx->link(".", "link-to-here");
    fx->link("locked-dir", "link-to-locked-dir");
    fx->link("locked-file", "link-to-locked-file");
    fx->link("locked-dir/x", "link-into-locked-dir");
    fx->link("file/x", "link-through-file");
    fx->fifo("fifo");
    fx->link("fifo", "link-to-fifo");
    fx->socket("sock");
    fx->link("sock", "link-to-sock");
    fx->device("device");
    fx->link("/dev/null", "link-to-dev-null");
    fx->link("link-to-dir", ".hidden-link");

    // One kind alone in each folder, for the emptiness test.
    const auto alone = [fx](const QByteArray& name, const std::function<void(const QByteArray&)>& make) {
        fx->folder("e-" + name);
        make("e-" + name + "/");
    };
    alone("empty", [](const QByteArray&) {});
    alone("file", [fx](const QByteArray& in) { fx->file(in + "a.txt"); });
    alone("dat", [fx](const QByteArray& in) { fx->file(in + "a.dat"); });
    alone("upper", [fx](const QByteArray& in) { fx->file(in + "a.TXT"); });
    alone("hidden-file", [fx](const QByteArray& in) { fx->file(in + ".a.txt"); });
    alone("hidden-dir", [fx](const QByteArray& in) { fx->folder(in + ".d"); });
    alone("dir", [fx](const QByteArray& in) { fx->folder(in + "d"); });
    alone("fifo", [fx](const QByteArray& in) { fx->fifo(in + "p"); });
    alone("link-to-fifo", [fx](const QByteArray& in) { fx->link("../fifo", in + "l"); });
    alone("dangling", [fx](const QByteArray& in) { fx->link("nowhere", in + "l"); });
    alone("loop", [fx](const QByteArray& in) { fx->link("l", in + "l"); });
    alone("link-to-file", [fx](const QByteArray& in) { fx->link("../a.txt", in + "l.txt"); });
    alone("link-to-dir", [fx](const QByteArray& in) { fx->link("../dir", in + "l"); });
    alone("locked-file", [fx](const QByteArray& in) { fx->file(in + "a.txt", 0); });
    alone("locked-dir", [fx](const QByteArray& in) { fx->folder(in + "d", 0); });
    alone("bad-name", [fx](const QByteArray& in) { fx->file(in + "bad\xFF.txt"); });
    alone("bad-dir", [fx](const QByteArray& in) { fx->folder(in + "dir\xFF"); });
    alone("many", [fx](const QByteArray& in) {
        for (int i = 0; i < 150; ++i) {
            fx->file(in + QByteArray::number(i) + ".dat");
        }
        fx->file(in + "last.txt");
    });
    alone("many-hidden", [fx](const QByteArray& in) {
        for (int i = 0; i < 120; ++i) {
            fx->file(in + "." + QByteArray::number(i));
        }
        fx->folder(in + "visible");
    });
    fx->lock();
}

QString describe(const QString& name)
{
    QString out;
    for (const QChar c : name) {
        out += c.unicode() < 0x20 || c.unicode() > 0x7e ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16)
                                                        : QString(c);
    }
    return out;
}

// What the loaders ask of an entry, from QFileInfo; -1 where the loaders never ask.
struct Answers
{
    QString name;
    QString path;
    bool dir;
    bool file;
    bool link;
    bool hidden;
    int enter; // folders
    int read;  // files
    QString suffix;

    bool operator==(const Answers& o) const
    {
        return name == o.name && path == o.path && dir == o.dir && file == o.file && link == o.link &&
               hidden == o.hidden && enter == o.enter && read == o.read && suffix == o.suffix;
    }
};

std::ostream& operator<<(std::ostream& out, const Answers& a)
{
    return out << describe(a.name).toStdString() << " dir=" << a.dir << " file=" << a.file
               << " link=" << a.link << " hidden=" << a.hidden << " enter=" << a.enter << " read=" << a.read
               << " suffix=" << a.suffix.toStdString() << " path=" << describe(a.path).toStdString();
}

// Entry: a QFileInfo or a ListedEntry, asked the same questions.
template <class Entry> Answers answersOf(const Entry& entry, const QString& path)
{
    return {entry.fileName(),
            path,
            entry.isDir(),
            entry.isFile(),
            entry.isSymLink(),
            entry.isHidden(),
            entry.isDir() ? int(entry.isExecutable()) : -1,
            entry.isFile() ? int(entry.isReadable()) : -1,
            entry.suffix()};
}

Answers answersOf(const QFileInfo& info)
{
    return answersOf(info, info.filePath());
}

Answers answersOf(const folvane::FolderListing& listing, const folvane::ListedEntry& entry)
{
    return answersOf(entry, listing.filePath(entry));
}

// Suffix filter off, on and on with nothing in it; each with hidden items shown and not.
std::vector<ListingRules> someRules()
{
    std::vector<ListingRules> all;
    for (const bool hidden : {false, true}) {
        for (int filter = 0; filter < 3; ++filter) {
            ListingRules rules;
            rules.bShowHidden = hidden;
            rules.bSuffixFilter = filter != 0;
            if (filter == 1) {
                rules.listSuffixFilter = QStringList({QStringLiteral("txt"), QStringLiteral("gz")});
            }
            all.push_back(rules);
        }
    }
    return all;
}

// The folders that are listed: the fixture itself, each kind of folder in it, a link
// to one, paths that name no folder, and paths written with extra separators.
QStringList listedPaths(const Fixture& fx)
{
    QStringList paths = {fx.top(),
                         fx.path(""),
                         fx.path("dir"),
                         fx.path(".hidden-dir"),
                         fx.path("locked-dir"),
                         fx.path("xonly-dir"),
                         fx.path("ronly-dir"),
                         fx.path("link-to-dir"),
                         fx.path("absolute-link-to-dir"),
                         fx.path("link-to-here"),
                         fx.path("link-to-locked-dir"),
                         fx.path("dir/"),
                         fx.path("dir//"),
                         fx.path("link-to-dir/"),
                         fx.path("file"),
                         fx.path("file/"),
                         fx.path("nowhere"),
                         fx.path("dangling"),
                         fx.path("loop-a"),
                         fx.path("fifo"),
                         fx.path("sock"),
                         fx.path("link-to-dev-null"),
                         fx.path("dir/../dir"),
                         fx.path("link-into-locked-dir"),
                         fx.path("locked-dir/inside"),
                         QStringLiteral("Z:/")};
    QDir top(fx.top());
    for (const QString& name : top.entryList({QStringLiteral("e-*")}, QDir::Dirs)) {
        paths.append(top.filePath(name));
    }
    return paths;
}

void compareListings(const Fixture& fx)
{
    const std::vector<ListingRules> rules = someRules();
    for (const QString& path : listedPaths(fx)) {
        for (const int showFiles : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << describe(path).toStdString() << " showFiles=" << showFiles);
            QFileInfoList expected;
            const bool listed = folvane::listFolder(path, showFiles, &expected);
            folvane::FolderListing listing;
            ASSERT_EQ(listing.read(path, showFiles), listed);
            ASSERT_EQ(int(listing.entries().size()), expected.size());
            EXPECT_EQ(listing.holdsNothing(), folvane::holdsNothing(expected));
            // A second read lists the same, from the entries it read first: never
            // unchanged beside a listing that was never read.
            folvane::FolderListing again;
            EXPECT_EQ(folvane::FolderListing().reread(path, showFiles, &again),
                      listed ? folvane::FolderListing::Reread::Listed
                             : folvane::FolderListing::Reread::Missing);
            ASSERT_EQ(int(again.entries().size()), expected.size());
            for (int i = 0; i < expected.size(); ++i) {
                const QFileInfo& info = expected.at(i);
                const folvane::ListedEntry& entry = listing.entries()[static_cast<std::size_t>(i)];
                ASSERT_EQ(answersOf(listing, entry), answersOf(info)) << "at " << i;
                EXPECT_EQ(answersOf(again, again.entries()[static_cast<std::size_t>(i)]), answersOf(info));
                if (showFiles != 1) {
                    continue; // the same entries again, fewer of them
                }
                for (const ListingRules& r : rules) {
                    EXPECT_EQ(r.isListable(entry), r.isListable(info)) << answersOf(info);
                    for (const auto pass : {folvane::EntryPass::FirstListing, folvane::EntryPass::RootItem}) {
                        bool skipNew = false;
                        bool skipOld = false;
                        const ENUM_NODE_TYPE typeNew =
                            folvane::classifyEntry(entry, listing.filePath(entry), pass, r, &skipNew);
                        const ENUM_NODE_TYPE typeOld = folvane::classifyEntry(info, pass, r, &skipOld);
                        EXPECT_EQ(skipNew, skipOld) << answersOf(info);
                        EXPECT_EQ(typeNew, typeOld) << answersOf(info);
                    }
                }
            }
        }
    }
}

void compareEmptiness(const Fixture& fx)
{
    QStringList paths = listedPaths(fx);
    for (const QString& name : QDir(fx.top()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System)) {
        paths.append(fx.top() + QLatin1Char('/') + name); // files, links and the rest too
    }
    for (const QString& path : paths) {
        for (const ListingRules& rules : someRules()) {
            for (const int showFiles : {0, 1, 7}) {
                SCOPED_TRACE(testing::Message()
                             << describe(path).toStdString() << " showFiles=" << showFiles
                             << " hidden=" << rules.bShowHidden << " suffixes=" << rules.bSuffixFilter << "/"
                             << rules.listSuffixFilter.size());
                int expectedCount = -7;
                int count = -7;
                const bool expected = referenceIsDirEmpty(path, showFiles, rules, &expectedCount);
                EXPECT_EQ(folvane::isDirEmpty(path, showFiles, rules, &count), expected);
                EXPECT_EQ(count, expectedCount);
                EXPECT_EQ(folvane::isDirEmpty(path, showFiles, rules), expected);
            }
        }
    }
}

void compareEverything()
{
    Fixture fx;
    ASSERT_TRUE(fx.valid());
    buildEveryKind(&fx);
    if (testing::Test::HasFatalFailure()) {
        return;
    }
    compareListings(fx);
    compareEmptiness(fx);

    // The fixture is where root and everyone else part.
    const bool root = ::geteuid() == 0;
    EXPECT_EQ(QFileInfo(fx.path("locked-dir")).isExecutable(), root);
    EXPECT_EQ(QFileInfo(fx.path("locked-file")).isReadable(), root);
    EXPECT_TRUE(QFileInfo(fx.path("xonly-dir")).isExecutable());
    EXPECT_FALSE(QFileInfo(fx.path("wonly-file")).isExecutable());
    EXPECT_EQ(QFileInfo(fx.path("ronly-dir")).isExecutable(), root);
}

} // namespace

// A changed folder is listed again from the one read: an entry that the picker
// could not open before is asked again, so that a mode that now lets it in shows.
void compareAfterChmod()
{
    Fixture fx;
    ASSERT_TRUE(fx.valid());
    fx.file("a.txt", 0);
    fx.folder("d");
    ASSERT_EQ(::chmod(fx.bytes("d").constData(), 0644), 0);
    folvane::FolderListing listing;
    ASSERT_TRUE(listing.read(fx.top(), 1));
    ASSERT_EQ(::chmod(fx.bytes("a.txt").constData(), 0644), 0);
    ASSERT_EQ(::chmod(fx.bytes("d").constData(), 0755), 0);
    fx.file("b.txt");
    folvane::FolderListing fresh;
    folvane::FolderListing plain;
    ASSERT_EQ(listing.reread(fx.top(), 1, &fresh), folvane::FolderListing::Reread::Listed);
    ASSERT_TRUE(plain.read(fx.top(), 1));
    ASSERT_EQ(fresh.entries().size(), plain.entries().size());
    for (std::size_t i = 0; i < plain.entries().size(); ++i) {
        EXPECT_EQ(answersOf(fresh, fresh.entries()[i]), answersOf(plain, plain.entries()[i]));
    }
}

TEST(FolderListingTest, ARereadAsksAgainWhatWasRefusedAsAnUnprivilegedUser)
{
    RunUnprivileged([] { compareAfterChmod(); });
}

TEST(FolderListingTest, AnswersAsQFileInfoAsThisUser)
{
    compareEverything();
}

TEST(FolderListingTest, AnswersAsQFileInfoAsAnUnprivilegedUser)
{
    RunUnprivileged([] { compareEverything(); });
}

// QDir takes an empty path for the current folder, but its iterator lists nothing
// there (and its list answers for "/" + name): the listing and the emptiness test
// list nothing either, and the folder counts as found.
TEST(FolderListingTest, AnEmptyPathListsNothing)
{
    Fixture fx;
    ASSERT_TRUE(fx.valid());
    fx.file("a.txt");
    fx.folder("d");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(fx.top()));
    folvane::FolderListing listing;
    const bool listed = listing.read(QString(), 1);
    int count = -1;
    int expectedCount = -1;
    const bool empty = folvane::isDirEmpty(QString(), 1, ListingRules(), &count);
    const bool expectedEmpty = referenceIsDirEmpty(QString(), 1, ListingRules(), &expectedCount);
    ASSERT_TRUE(QDir::setCurrent(before));
    EXPECT_TRUE(listed);
    EXPECT_TRUE(listing.entries().empty());
    EXPECT_TRUE(empty);
    EXPECT_EQ(empty, expectedEmpty);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(count, expectedCount);
}

// Names are decoded as QDir decodes them whatever the locale's codec is: under
// these every name decodes, the ones that are not UTF-8 too (one codec of single
// bytes, one of multi-byte sequences).
TEST(FolderListingTest, AnswersAsQFileInfoUnderOtherLocaleCodecs)
{
    QTextCodec* const before = QTextCodec::codecForLocale();
    for (const char* name : {"ISO-8859-1", "Shift_JIS"}) {
        SCOPED_TRACE(name);
        QTextCodec* codec = QTextCodec::codecForName(name);
        ASSERT_NE(codec, nullptr);
        QTextCodec::setCodecForLocale(codec);
        compareEverything();

        Fixture fx;
        ASSERT_TRUE(fx.valid());
        fx.file("bad\xFF");
        fx.file("lone\x81");
        folvane::FolderListing listing;
        ASSERT_TRUE(listing.read(fx.top(), 1));
        QStringList names;
        for (const folvane::ListedEntry& entry : listing.entries()) {
            names.append(entry.fileName());
        }
        EXPECT_TRUE(names.contains(codec->toUnicode("bad\xFF")))
            << names.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(names.contains(codec->toUnicode("lone\x81")));
    }
    QTextCodec::setCodecForLocale(before);
}

namespace {

QStringList namesOf(const folvane::FolderListing& listing)
{
    QStringList names;
    for (const folvane::ListedEntry& entry : listing.entries()) {
        names.append(entry.fileName());
    }
    return names;
}

QStringList freshNames(const QString& path, int showFiles)
{
    folvane::FolderListing listing;
    EXPECT_TRUE(listing.read(path, showFiles));
    return namesOf(listing);
}

// A second read finds exactly the raw entries that made the listing.
bool matchesRawRead(const folvane::FolderListing& listing, const QString& path, int showFiles)
{
    folvane::FolderListing fresh;
    return listing.reread(path, showFiles, &fresh) == folvane::FolderListing::Reread::Unchanged;
}

} // namespace

// The digest of a raw read tells entries apart by bytes, kind, place and order.
TEST(RawReadDigestTest, SeesEveryByteKindAndTheOrder)
{
    using Entry = std::pair<const char*, unsigned>;
    const auto digest = [](std::initializer_list<Entry> entries) {
        folvane::RawReadDigest d;
        d.addSetting(3);
        for (const Entry& e : entries) {
            d.addEntry(e.first, std::strlen(e.first), e.second);
        }
        return d;
    };
    const folvane::RawReadDigest base = digest({{"alpha", 0}, {"beta-long-name.txt", 2}, {"c", 2}});
    EXPECT_EQ(base, digest({{"alpha", 0}, {"beta-long-name.txt", 2}, {"c", 2}}));
    EXPECT_NE(base, digest({{"beta-long-name.txt", 2}, {"alpha", 0}, {"c", 2}})); // another order
    EXPECT_NE(base, digest({{"alphb", 0}, {"beta-long-name.txt", 2}, {"c", 2}})); // one byte
    EXPECT_NE(base,
              digest({{"alpha", 0}, {"beta-long-name.txu", 2}, {"c", 2}})); // a byte past the first word
    EXPECT_NE(base, digest({{"alpha", 2}, {"beta-long-name.txt", 2}, {"c", 2}})); // a kind
    EXPECT_NE(base, digest({{"alph", 0}, {"abeta-long-name.txt", 2}, {"c", 2}})); // a shifted boundary
    EXPECT_NE(base, digest({{"alpha", 0}, {"beta-long-name.txt", 2}, {"c", 2}, {"", 2}})); // one more
    folvane::RawReadDigest otherSetting;
    otherSetting.addSetting(1);
    for (const Entry& e : {Entry{"alpha", 0}, Entry{"beta-long-name.txt", 2}, Entry{"c", 2}}) {
        otherSetting.addEntry(e.first, std::strlen(e.first), e.second);
    }
    EXPECT_NE(base, otherSetting);
}

// A listing answers from one undecoded pass whether a fresh read is the one that
// made it. Each change here alters the names the listing would give, with the
// count of raw entries kept, and none may pass for the same read.
TEST(FolderListingTest, ARawReadMatchesOnlyWhileTheFolderListsTheSameNames)
{
    struct Case
    {
        const char* what;
        int showFiles;
        std::function<void(Fixture&)> make;
        std::function<void(Fixture&)> change;
    };
    const Case cases[] = {
        {"a name replaced by another of its length", 1, [](Fixture& fx) { fx.file("a.txt"); },
         [](Fixture& fx) { ASSERT_EQ(::rename(fx.bytes("a.txt"), fx.bytes("b.txt")), 0); }},
        {"an entry added and another removed", 1,
         [](Fixture& fx) {
             fx.file("a.txt");
             fx.file("b.txt");
         },
         [](Fixture& fx) {
             ASSERT_EQ(::unlink(fx.bytes("a.txt")), 0);
             fx.file("c.txt");
         }},
        {"a file left out among folders becomes a folder", 0, [](Fixture& fx) { fx.file("x"); },
         [](Fixture& fx) {
             ASSERT_EQ(::unlink(fx.bytes("x")), 0);
             fx.folder("x");
         }},
        {"a link left out among folders turns to a folder", 0,
         [](Fixture& fx) {
             fx.file("target-file");
             fx.folder("target-dir");
             fx.link("target-file", "l");
         },
         [](Fixture& fx) {
             ASSERT_EQ(::unlink(fx.bytes("l")), 0);
             fx.link("target-dir", "l");
         }},
        {"a dangling link whose target appears elsewhere, the entry untouched", 1,
         [](Fixture& fx) { fx.link("../later", "l"); },
         [](Fixture& fx) { ASSERT_EQ(::mkdir(fx.bytes("../later").constData(), 0755), 0); }},
        {"a FIFO replaced by a file", 1, [](Fixture& fx) { fx.fifo("p"); },
         [](Fixture& fx) {
             ASSERT_EQ(::unlink(fx.bytes("p")), 0);
             fx.file("p");
         }},
        {"a name that does not decode replaced by one that does", 1, [](Fixture& fx) { fx.file("bad\xFF"); },
         [](Fixture& fx) { ASSERT_EQ(::rename(fx.bytes("bad\xFF"), fx.bytes("badX")), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fx;
        ASSERT_TRUE(fx.valid());
        fx.folder("d");
        c.make(fx);
        folvane::FolderListing listing;
        ASSERT_TRUE(listing.read(fx.top(), c.showFiles));
        EXPECT_TRUE(matchesRawRead(listing, fx.top(), c.showFiles));
        EXPECT_FALSE(matchesRawRead(listing, fx.top(), 1 - c.showFiles)); // another filter
        c.change(fx);
        EXPECT_NE(freshNames(fx.top(), c.showFiles), namesOf(listing)); // the case is a real change
        EXPECT_FALSE(matchesRawRead(listing, fx.top(), c.showFiles));
        // What the one read lists is what a read of its own lists, answer for answer:
        // an entry of another kind under an old name is asked again.
        folvane::FolderListing fresh;
        folvane::FolderListing plain;
        ASSERT_EQ(listing.reread(fx.top(), c.showFiles, &fresh), folvane::FolderListing::Reread::Listed);
        ASSERT_TRUE(plain.read(fx.top(), c.showFiles));
        ASSERT_EQ(fresh.entries().size(), plain.entries().size());
        for (std::size_t i = 0; i < plain.entries().size(); ++i) {
            EXPECT_EQ(answersOf(fresh, fresh.entries()[i]), answersOf(plain, plain.entries()[i]));
        }
    }

    Fixture fx;
    ASSERT_TRUE(fx.valid());
    fx.file("a.txt");
    folvane::FolderListing listing;
    ASSERT_TRUE(listing.read(fx.top(), 1));
    EXPECT_FALSE(matchesRawRead(folvane::FolderListing(), fx.top(), 1)); // never read
    ASSERT_EQ(::unlink(fx.bytes("a.txt")), 0);
    ASSERT_EQ(::rmdir(fx.root().constData()), 0);
    EXPECT_FALSE(matchesRawRead(listing, fx.top(), 1)); // the folder is gone

    folvane::FolderListing here;
    ASSERT_TRUE(here.read(QString(), 1));
    EXPECT_TRUE(matchesRawRead(here, QString(), 1)); // the empty path lists nothing, as before
}
