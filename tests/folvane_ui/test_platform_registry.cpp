// The registry stand-in: file parsing, the Windows-shaped calls and replacement.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "envguard.h"
#include "platform/inputfile.h"
#include "platform/registry.h"

using namespace platform;

namespace {

// These tests check a registry emulated from an ini-like text at three levels: parsing into key
// trees, handle-based open, enumerate and query calls with status codes, and an installed
// replacement object. They end with the bounded file reader. Tests on files write one to a
// temporary folder, name it in ZT_REGISTRY and then open keys. The installed registry and the
// input file reporter outlive a test, so they are reset afterwards. The sample below mixes a byte
// order mark, CRLF and LF endings, and a header without values.
const char kSample[] =
    "\xEF\xBB\xBF"
    "; mapped drives of two users\r\n"
    "[HKEY_USERS\\S-1-5-21-1\\Network\\Z]\r\n"
    "RemotePath=\\\\srv\\data\r\n"
    "UserName = alice \r\n"
    "\r\n"
    "[HKEY_USERS\\S-1-5-21-1\\Network\\Y]\n"
    "RemotePath=\\\\srv\\projects\n"
    "[HKEY_USERS\\.DEFAULT]\n"
    "[HKEY_USERS\\S-1-5-21-2\\Network\\Z]\n"
    "RemotePath=\\\\other\\home\n"
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MountPoints2\\##"
    "srv#data]\n"
    "_LabelFromReg=Projekte \xC3\xBC\n";

std::vector<std::wstring> SubKeys(const Registry& registry, RegRoot root, const std::wstring& path)
{
    return registry.SubKeys(root, path);
}

// A registry that answers from a fixed list, to show that callers go through the setter.
class OneKeyRegistry : public Registry
{
public:
    // The empty path has to exist as well as "fake", because callers open the root itself with an
    // empty path before they enumerate it.
    bool KeyExists(RegRoot root, const std::wstring& path) const override
    {
        return root == RegRoot::Users && (path.empty() || path == L"fake");
    }
    std::vector<std::wstring> SubKeys(RegRoot root, const std::wstring& path) const override
    {
        if (root == RegRoot::Users && path.empty())
            return {L"fake"};
        return {};
    }
    // The root is ignored here, so both trees would give the same answer. When the name does not
    // match, text is left as the caller had it.
    bool Value(RegRoot, const std::wstring& path, const std::wstring& name, std::wstring* text) const override
    {
        if (path != L"fake" || name != L"RemotePath")
            return false;
        *text = L"\\\\fake\\share";
        return true;
    }
};

// Gives each test its own folder for registry files and drops any installed registry afterwards,
// so the order of the tests does not matter.
class RegistryFileTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes into a folder
    // that was not created.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // The installed registry is global to the process. TearDown also runs after a failed assertion
    // in the body, so a replacement cannot leak into the next test.
    void TearDown() override { SetRegistry(nullptr); }

    // Returns the name encoded for use as an environment value. Opening for writing truncates, so
    // a second call with the default name replaces the content behind the same path. The QFile
    // closes on return, which puts the text on disk before the caller reads it. The check is an
    // EXPECT because ASSERT macros need a function that returns void.
    QByteArray write(const QByteArray& text, const QString& name = "registry.ini")
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return QFile::encodeName(file.fileName());
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST(RegistryParse, SectionsValuesAndSubkeysInFileOrder)
{
    const auto registry = FileRegistry::Parse(kSample);

    // Profiles in order of first mention, intermediate keys included.
    EXPECT_EQ(SubKeys(*registry, RegRoot::Users, L""),
              (std::vector<std::wstring>{L"S-1-5-21-1", L".DEFAULT", L"S-1-5-21-2"}));
    // Z comes before Y because it is mentioned first; the order is that of the file and not
    // alphabetical.
    EXPECT_EQ(SubKeys(*registry, RegRoot::Users, L"S-1-5-21-1\\Network"),
              (std::vector<std::wstring>{L"Z", L"Y"}));
    EXPECT_TRUE(registry->KeyExists(RegRoot::Users, L"S-1-5-21-1"));
    EXPECT_TRUE(registry->KeyExists(RegRoot::Users, L".DEFAULT"));
    // A bare header creates its own key and the keys above it, nothing below. Asking for the
    // subkeys of a key that does not exist gives an empty list and no error.
    EXPECT_FALSE(registry->KeyExists(RegRoot::Users, L".DEFAULT\\Network"));
    EXPECT_TRUE(SubKeys(*registry, RegRoot::Users, L".DEFAULT\\Network").empty());

    std::wstring text;
    ASSERT_TRUE(registry->Value(RegRoot::Users, L"S-1-5-21-1\\Network\\Z", L"RemotePath", &text));
    EXPECT_EQ(text, L"\\\\srv\\data");
    ASSERT_TRUE(registry->Value(RegRoot::Users, L"S-1-5-21-1\\Network\\Z", L"UserName", &text));
    EXPECT_EQ(text, L"alice"); // blanks around name and value trimmed, no CR left
    ASSERT_TRUE(registry->Value(RegRoot::Users, L"S-1-5-21-2\\Network\\Z", L"RemotePath", &text));
    EXPECT_EQ(text, L"\\\\other\\home");
    ASSERT_TRUE(
        registry->Value(RegRoot::CurrentUser,
                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MountPoints2\\##srv#data",
                        L"_LabelFromReg", &text));
    EXPECT_EQ(text, L"Projekte \u00FC"); // UTF-8 decoded
    // Value returns false both for a missing name in an existing key and for a key that is missing
    // altogether.
    EXPECT_FALSE(registry->Value(RegRoot::Users, L"S-1-5-21-1\\Network\\Z", L"Missing", &text));
    EXPECT_FALSE(registry->Value(RegRoot::Users, L"S-1-5-21-1\\Network\\X", L"RemotePath", &text));
    // Roots are separate trees.
    EXPECT_FALSE(registry->KeyExists(RegRoot::CurrentUser, L"S-1-5-21-1"));
}

TEST(RegistryParse, NamesCompareIgnoringCaseAndKeepTheirSpelling)
{
    // Both headers name one key in different spellings. The first spelling is the one listed, so
    // the last component stays "z" although the second header writes "Z", and lookups match in
    // either case.
    const auto registry = FileRegistry::Parse("[hkey_users\\S-1-5-21-1\\Network\\z]\n"
                                              "remotepath=\\\\a\\b\n"
                                              "[HKEY_USERS\\s-1-5-21-1\\NETWORK\\Z]\n"
                                              "REMOTEPATH=\\\\c\\d\n");
    EXPECT_EQ(SubKeys(*registry, RegRoot::Users, L""), (std::vector<std::wstring>{L"S-1-5-21-1"}));
    EXPECT_EQ(SubKeys(*registry, RegRoot::Users, L"s-1-5-21-1\\network"), (std::vector<std::wstring>{L"z"}));
    std::wstring text;
    ASSERT_TRUE(registry->Value(RegRoot::Users, L"S-1-5-21-1\\Network\\Z", L"RemotePath", &text));
    EXPECT_EQ(text, L"\\\\c\\d"); // a repeated section adds to the key; the last value wins
}

TEST(RegistryParse, MalformedLinesAreIgnored)
{
    // A malformed header must create no key at all, not even the parts before the fault. Had the
    // line without a bracket been accepted, R would be listed next to Z; the doubled and the
    // trailing backslash would likewise leave S or T. Values before the first good header have no
    // key to go to.
    const auto registry = FileRegistry::Parse("RemotePath=\\\\before\\section\n"
                                              "[HKEY_NOWHERE\\Network\\Q]\n"
                                              "RemotePath=\\\\unknown\\root\n"
                                              "[HKEY_USERS\\S-1\\Network\\R\n"
                                              "RemotePath=\\\\no\\bracket\n"
                                              "[HKEY_USERS\\S-1\\\\Network\\S]\n"
                                              "RemotePath=\\\\empty\\component\n"
                                              "[HKEY_USERS\\S-1\\Network\\T\\]\n"
                                              "[]\n"
                                              "[HKEY_USERS\\S-1\\Network\\Z]\n"
                                              "just some words\n"
                                              "=\\\\no\\name\n"
                                              "# comment=\\\\not\\a\\value\n"
                                              "RemotePath=\\\\good\\share\n"
                                              "Empty=\n"
                                              "\x01\xFF\xFE garbage\n");
    EXPECT_EQ(SubKeys(*registry, RegRoot::Users, L""), (std::vector<std::wstring>{L"S-1"}));
    EXPECT_EQ(SubKeys(*registry, RegRoot::Users, L"S-1\\Network"), (std::vector<std::wstring>{L"Z"}));
    std::wstring text;
    ASSERT_TRUE(registry->Value(RegRoot::Users, L"S-1\\Network\\Z", L"RemotePath", &text));
    EXPECT_EQ(text, L"\\\\good\\share");
    // A name followed by nothing is a real value with empty text, so the call succeeds. That
    // differs from a missing name, where it returns false.
    ASSERT_TRUE(registry->Value(RegRoot::Users, L"S-1\\Network\\Z", L"Empty", &text));
    EXPECT_EQ(text, L"");
    // The line that starts with the equals sign must not be stored as a value with an empty name,
    // and the line with # must not be stored under its text.
    EXPECT_FALSE(registry->Value(RegRoot::Users, L"S-1\\Network\\Z", L"", &text));
    EXPECT_FALSE(registry->Value(RegRoot::Users, L"S-1\\Network\\Z", L"# comment", &text));
}

TEST(RegistryParse, EmptyAndBinaryTextGiveAnEmptyRegistry)
{
    // The explicit length of 5 keeps the NUL bytes; built from the bare literal, the string would
    // end at the first one and repeat the empty case. Its tail "[x" has no closing bracket, so no
    // key x appears.
    for (const std::string& text : {std::string(), std::string("\xEF\xBB\xBF"), std::string("\0\0\0[x", 5)}) {
        const auto registry = FileRegistry::Parse(text);
        EXPECT_TRUE(registry->SubKeys(RegRoot::Users, L"").empty());
        EXPECT_TRUE(registry->KeyExists(RegRoot::Users, L"")); // a root always exists
        EXPECT_FALSE(registry->KeyExists(RegRoot::Users, L"x"));
    }
}

TEST_F(RegistryFileTest, NoVariableMissingFileOrFolderGiveAnEmptyRegistry)
{
    RegKey key;
    {
        EnvGuard unset("ZT_REGISTRY", "");
        // The qualified name is needed: the local object is also called unset and hides the
        // function's plain name.
        EnvGuard::unset("ZT_REGISTRY");
        // With no file the root still opens and simply has no children, so callers see the end of
        // the enumeration and not a failed open. Only a path below the root is not found.
        EXPECT_EQ(RegOpenKey(RegRoot::Users, L"", &key), kRegSuccess);
        std::wstring name;
        EXPECT_EQ(RegEnumKey(key, 0, 512, &name), kRegNoMoreItems);
        EXPECT_EQ(RegOpenKey(RegRoot::Users, L"S-1-5-21-1\\Network", &key), kRegFileNotFound);
    }
    // Neither an absent file nor a folder is an error to the caller; both read as an empty
    // registry. The second pass also shows that a changed variable takes effect without a reset.
    for (const QByteArray& file :
         {QFile::encodeName(m_dir.filePath("absent.ini")), QFile::encodeName(m_dir.path())}) {
        EnvGuard guard("ZT_REGISTRY", file);
        EXPECT_TRUE(CurrentRegistry()->SubKeys(RegRoot::Users, L"").empty());
        EXPECT_EQ(RegOpenKey(RegRoot::Users, L"S-1-5-21-1", &key), kRegFileNotFound);
    }
}

TEST_F(RegistryFileTest, OpenEnumerateAndQueryThroughTheFile)
{
    EnvGuard guard("ZT_REGISTRY", write(kSample));

    RegKey users;
    ASSERT_EQ(RegOpenKey(RegRoot::Users, L"", &users), kRegSuccess);
    std::vector<std::wstring> names;
    std::wstring name;
    std::uint32_t index = 0;
    long status;
    // The index is advanced on each call, and the loop ends on any status but success. The check
    // after it tells the normal end from a failure such as a name that is too long.
    while ((status = RegEnumKey(users, index++, 512, &name)) == kRegSuccess)
        names.push_back(name);
    EXPECT_EQ(status, kRegNoMoreItems);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"S-1-5-21-1", L".DEFAULT", L"S-1-5-21-2"}));
    RegCloseKey(&users);
    // Closing goes through a pointer so that the caller's handle itself becomes invalid. Later
    // calls on it report that and do not answer from the old key.
    EXPECT_EQ(RegEnumKey(users, 0, 512, &name), kRegInvalidHandle);

    RegKey drive;
    ASSERT_EQ(RegOpenKey(RegRoot::Users, L"S-1-5-21-1\\Network\\Z", &drive), kRegSuccess);
    std::wstring text;
    // The limit here is in bytes, 1040 for 520 UTF-16 units, while the 512 given to RegEnumKey
    // counts units. Both include the terminator.
    EXPECT_EQ(RegQueryString(drive, L"RemotePath", 1040, &text), kRegSuccess);
    EXPECT_EQ(text, L"\\\\srv\\data");
    EXPECT_EQ(RegQueryString(drive, L"Missing", 1040, &text), kRegFileNotFound);
    RegCloseKey(&drive);
    EXPECT_EQ(RegQueryString(drive, L"RemotePath", 1040, &text), kRegInvalidHandle);

    // An open key is a snapshot; the next open sees a changed file.
    RegKey network;
    ASSERT_EQ(RegOpenKey(RegRoot::Users, L"S-1-5-21-1\\Network", &network), kRegSuccess);
    // This overwrites the file that ZT_REGISTRY already names. The open handle still has Y at
    // index 1, while the new file has only W, so an answer of Y can only come from the snapshot.
    write("[HKEY_USERS\\S-1-5-21-1\\Network\\W]\n");
    EXPECT_EQ(RegEnumKey(network, 1, 512, &name), kRegSuccess);
    EXPECT_EQ(name, L"Y");
    ASSERT_EQ(RegOpenKey(RegRoot::Users, L"S-1-5-21-1\\Network", &network), kRegSuccess);
    EXPECT_EQ(RegEnumKey(network, 0, 512, &name), kRegSuccess);
    EXPECT_EQ(name, L"W");
    EXPECT_EQ(RegEnumKey(network, 1, 512, &name), kRegNoMoreItems);
}

TEST_F(RegistryFileTest, BufferLimitsAsOnWindows)
{
    const std::string fits(519, 'a');    // 519 units and the terminator: 1040 bytes
    const std::string tooLong(520, 'b'); // 1042 bytes
    // Four characters above U+FFFF take eight UTF-16 units: 515 + 8 + 1 = 524 units.
    std::string astral(515, 'c');
    // Each of these is four bytes in UTF-8 and two units in UTF-16, but one wchar_t where that
    // type has 32 bits.
    for (int i = 0; i < 4; ++i)
        astral += "\xF0\x9F\x98\x80";
    const std::string keyFits(511, 'k');
    const std::string keyTooLong(512, 'l');
    // The headers fix the enumeration order used below: P is index 0, the name of 511 units is 1
    // and the name of 512 units is 2.
    EnvGuard guard("ZT_REGISTRY", write(QByteArray::fromStdString(
                                      "[HKEY_USERS\\P\\Network\\Z]\nFits=" + fits + "\nTooLong=" + tooLong +
                                      "\nAstral=" + astral + "\n[HKEY_USERS\\" + keyFits +
                                      "]\n[HKEY_USERS\\" + keyTooLong + "]\n")));
    RegKey drive;
    ASSERT_EQ(RegOpenKey(RegRoot::Users, L"P\\Network\\Z", &drive), kRegSuccess);
    std::wstring text = L"untouched";
    EXPECT_EQ(RegQueryString(drive, L"Fits", 1040, &text), kRegSuccess);
    EXPECT_EQ(text.size(), 519u);
    text = L"untouched";
    EXPECT_EQ(RegQueryString(drive, L"TooLong", 1040, &text), kRegMoreData);
    // A value that does not fit is not cut off: the caller gets the status alone and its string
    // stays as it was.
    EXPECT_EQ(text, L"untouched");
    // The size is counted in UTF-16, so 524 units need 1048 bytes: 1040 is too small and 1048 is
    // just enough. The string returned has 515 + 4 = 519 wchar_t, the same length as the value
    // that fitted into 1040 bytes.
    EXPECT_EQ(RegQueryString(drive, L"Astral", 1040, &text), kRegMoreData);
    EXPECT_EQ(RegQueryString(drive, L"Astral", 1048, &text), kRegSuccess);
    EXPECT_EQ(text.size(), 519u);

    RegKey users;
    ASSERT_EQ(RegOpenKey(RegRoot::Users, L"", &users), kRegSuccess);
    std::wstring name;
    EXPECT_EQ(RegEnumKey(users, 1, 512, &name), kRegSuccess);
    EXPECT_EQ(name.size(), 511u);
    // A name that is too long keeps its index. A loop can step over it, since index 3, and not
    // index 2, marks the end: 512 units and the terminator make 513, one more than the buffer
    // holds.
    EXPECT_EQ(RegEnumKey(users, 2, 512, &name), kRegMoreData);
    EXPECT_EQ(RegEnumKey(users, 3, 512, &name), kRegNoMoreItems);
}

TEST_F(RegistryFileTest, AnInstalledRegistryReplacesTheFile)
{
    EnvGuard guard("ZT_REGISTRY", write(kSample));
    SetRegistry(std::make_shared<OneKeyRegistry>());
    RegKey key;
    // The sample file does contain this key, so not finding it proves that the installed registry
    // is asked instead of the file, not in addition to it.
    EXPECT_EQ(RegOpenKey(RegRoot::Users, L"S-1-5-21-1", &key), kRegFileNotFound);
    ASSERT_EQ(RegOpenKey(RegRoot::Users, L"fake", &key), kRegSuccess);
    std::wstring text;
    EXPECT_EQ(RegQueryString(key, L"RemotePath", 1040, &text), kRegSuccess);
    EXPECT_EQ(text, L"\\\\fake\\share");

    // A null pointer means going back to the file named by the variable; it does not leave the
    // process without a registry.
    SetRegistry(nullptr);
    EXPECT_EQ(RegOpenKey(RegRoot::Users, L"S-1-5-21-1", &key), kRegSuccess);
    EXPECT_EQ(RegOpenKey(RegRoot::Users, L"fake", &key), kRegFileNotFound);
}

// Files named from outside are read only when they are regular files of at
// most the bound; anything else is reported and reads as no file.
TEST(InputFile, OnlyRegularFilesWithinTheBoundAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = QFile::encodeName(dir.path()).toStdString();
    const std::string regular = base + "/regular.ini";
    const std::string large = base + "/large.ini";
    const std::string fifo = base + "/fifo";
    {
        QFile file(QString::fromStdString(regular));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[HKEY_USERS\\S-1]\n");
        QFile big(QString::fromStdString(large));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Resizing sets the length without writing 16 MiB of data. One byte over the bound is the
        // smallest size that must be refused.
        ASSERT_TRUE(big.resize(static_cast<qint64>(platform::kMaxInputFileBytes) + 1));
    }
    // An ordinary blocking open of a FIFO for reading waits for a writer, and this one has none. A
    // reader that opened it that way would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    std::vector<std::string> reports;
    // The lambda refers to the local vector, so the reporter must not outlive this function.
    platform::SetInputFileReporter([&reports](const std::string& message) { reports.push_back(message); });
    struct Case
    {
        std::string path;
        platform::InputFileResult result;
        std::string report; // the reason reported, empty for none
    };
    // A missing file and an empty path are normal and stay silent; a file that exists but is
    // refused gets a report. /dev/zero never ends, so it has to be turned away by its type, not by
    // reading up to the bound.
    const std::vector<Case> cases = {
        {regular, platform::InputFileResult::Read, ""},
        {base + "/absent.ini", platform::InputFileResult::Missing, ""},
        {"", platform::InputFileResult::Missing, ""},
        {fifo, platform::InputFileResult::Refused, " is not a regular file; it is not read."},
        {"/dev/zero", platform::InputFileResult::Refused, " is not a regular file; it is not read."},
        {base, platform::InputFileResult::Refused, " is not a regular file; it is not read."},
        {large, platform::InputFileResult::Refused, " is larger than 16777216 bytes; it is not read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        reports.clear();
        // The preset text shows that the output is cleared when nothing is read, so a caller
        // cannot take old content for the file's.
        std::string bytes = "preset";
        EXPECT_EQ(platform::ReadInputFile(c.path, &bytes), c.result);
        EXPECT_EQ(bytes.empty(), c.result != platform::InputFileResult::Read);
        if (c.report.empty()) {
            EXPECT_TRUE(reports.empty());
        } else {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports.front(), c.path + c.report);
        }
    }
    platform::SetInputFileReporter(nullptr);
}
