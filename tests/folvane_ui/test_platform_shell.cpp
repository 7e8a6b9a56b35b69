// The shell stand-in: mountinfo parsing, Computer's items, the description
// file, the existence tests and replacement.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "envguard.h"
#include "platform/shellnamespace.h"

using namespace platform;

namespace {

// A machine with the usual pseudo file systems, a container's overlay, an
// image, a network share and four real volumes, one over-mounted point.
const char kMountInfo[] =
    "22 1 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "23 1 0:22 / /sys rw,nosuid,nodev,noexec,relatime shared:2 - sysfs sysfs rw\n"
    "24 1 0:5 / /dev rw,nosuid,relatime shared:8 - devtmpfs udev rw,size=8000000k\n"
    "25 24 0:23 / /dev/pts rw,nosuid,noexec,relatime shared:9 - devpts devpts rw,gid=5,mode=620\n"
    "26 1 0:24 / /run rw,nosuid,nodev,noexec,relatime shared:5 - tmpfs tmpfs rw,size=1600000k\n"
    "27 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "28 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw\n"
    "29 1 8:1 / /boot/efi rw,relatime shared:29 - vfat /dev/sda1 rw,fmask=0077\n"
    "30 1 7:0 / /snap/core/123 ro,nodev,relatime shared:30 - squashfs /dev/loop0 ro\n"
    "31 1 7:1 / /mnt/iso ro,relatime shared:31 - iso9660 /dev/loop1 ro\n"
    "32 1 0:40 / /mnt/nfs rw,relatime shared:32 - nfs4 server:/export rw,vers=4.2\n"
    "33 1 0:41 / /mnt/share rw,relatime shared:33 - cifs //Srv/Data rw,vers=3.1.1\n"
    "34 1 8:17 / /media/user/My\\040Disk rw,nosuid,nodev,relatime shared:34 - exfat /dev/sdb1 rw\n"
    "35 1 0:42 / /var/lib/docker/overlay2/x/merged rw,relatime - overlay overlay rw,lowerdir=/a\n"
    "36 1 0:43 / /net rw,relatime shared:36 - autofs /etc/auto.net rw,fd=6\n"
    "37 1 0:44 /@home /home rw,relatime shared:37 - btrfs /dev/nvme0n1p3 rw,subvol=/@home\n"
    "38 1 8:33 / /data rw,relatime shared:38 - ext4 /dev/sdc1 rw\n"
    "39 38 0:45 / /data rw,relatime shared:39 - tmpfs tmpfs rw\n"
    "40 1 8:49 / /srv/backup/ rw,relatime - xfs /dev/mapper/vg-backup rw\n"
    "this line is not a mount\n"
    "41 1 8:50 / /broken rw,relatime shared:41\n"
    "\n";

// Collects the display names in item order, so that one comparison checks content, count and order
// together.
std::vector<std::wstring> Names(const std::vector<ShellItem>& items)
{
    std::vector<std::wstring> names;
    for (const ShellItem& item : items)
        names.push_back(item.displayName);
    return names;
}

std::vector<std::wstring> Paths(const std::vector<ShellItem>& items)
{
    std::vector<std::wstring> paths;
    for (const ShellItem& item : items)
        paths.push_back(item.parsingName);
    return paths;
}

// Answers with fixed values that the machine's shell would not give. ShareExists is not
// overridden, so the base class answers it; with a mount point returned for any share, the test
// below expects every share to exist.
class FixedShell : public ShellNamespace
{
public:
    std::wstring ComputerName() const override { return L"Fake"; }
    std::vector<ShellItem> ComputerItems() const override
    {
        ShellItem item;
        item.displayName = L"Only";
        item.parsingName = L"/only";
        return {item};
    }
    bool FolderExists(const std::wstring& path) const override { return path == L"\\\\tsclient\\D"; }
    std::wstring ShareMountPoint(const std::wstring&) const override { return L"/mnt/any"; }
};

} // namespace

TEST(ShellMountInfo, EscapesAreDecoded)
{
    // The fields of a mount line are separated by blanks, so blanks inside them are written as a
    // backslash and three octal digits. For example \040 is 4 * 8 = 32, the space, and \101 is 64
    // + 1 = 65, the letter A. A sequence with too few digits or with a digit above 7 is kept
    // unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/media/My\\040Disk", "/media/My Disk"},
        {"/a\\011b\\012c\\134d", "/a\tb\nc\\d"},
        {"/plain", "/plain"},
        {"/end\\04", "/end\\04"}, // cut short: kept as it stands
        {"/not\\999octal", "/not\\999octal"},
        {"\\101\\102", "AB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeMountField(c.first), c.second) << c.first;
}

TEST(ShellMountInfo, LinesAreSplitIntoTheirFields)
{
    const std::vector<MountEntry> mounts = ParseMountInfo(kMountInfo);
    // A fatal check, since the lines below index into the result. The first entry has the id 22
    // and no good line is skipped in between, so index n is the line with id n + 22.
    ASSERT_EQ(mounts.size(), 19u); // the two malformed lines and the blank one are skipped
    EXPECT_EQ(mounts[5].mountPoint, "/");
    EXPECT_EQ(mounts[5].fsType, "ext4");
    EXPECT_EQ(mounts[5].source, "/dev/sda2");
    EXPECT_EQ(mounts[12].mountPoint, "/media/user/My Disk");
    // The root is the folder inside the file system that is mounted, here a btrfs subvolume. It is
    // a field of its own and must not be mixed up with the mount point /home.
    EXPECT_EQ(mounts[15].root, "/@home");
    EXPECT_EQ(mounts[15].source, "/dev/nvme0n1p3");
    EXPECT_EQ(mounts[11].source, "//Srv/Data");
    // Several optional fields, or none, before the separator.
    const auto more =
        ParseMountInfo("1 0 8:1 / /x rw shared:1 master:2 propagate_from:3 - ext4 /dev/sda1 rw\n"
                       "2 0 8:2 / /y rw - xfs /dev/sda2 rw\n");
    // The number of optional fields varies, so type and source have to be found from the lone dash
    // and not by counting from the start of the line.
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[0].fsType, "ext4");
    EXPECT_EQ(more[1].source, "/dev/sda2");
    EXPECT_TRUE(ParseMountInfo("").empty());
    // The length of 10 covers three NULs, six characters and the literal's own terminator. Dashes
    // alone do not make an entry when the fields around them are missing.
    EXPECT_TRUE(ParseMountInfo(std::string("\0\0\0 - - -", 10)).empty());
}

TEST(ShellMountInfo, WhichMountsComputerLists)
{
    // The fields are root, mount point, type and source. Type and source must both fit: ext4 on a
    // loop device is left out for its source, and devtmpfs or squashfs for its type although the
    // source is under /dev. Network mounts are not listed either.
    const std::vector<std::pair<MountEntry, bool>> cases = {
        {{"/", "/", "ext4", "/dev/sda2"}, true},
        {{"/", "/b", "vfat", "/dev/sda1"}, true},
        {{"/", "/c", "iso9660", "/dev/sr0"}, true},
        {{"/", "/d", "xfs", "/dev/mapper/vg-x"}, true},
        {{"/", "/e", "squashfs", "/dev/sdb"}, false},
        {{"/", "/f", "ext4", "/dev/loop3"}, false},
        {{"/", "/g", "tmpfs", "tmpfs"}, false},
        {{"/", "/h", "overlay", "overlay"}, false},
        {{"/", "/i", "autofs", "systemd-1"}, false},
        {{"/", "/j", "proc", "proc"}, false},
        {{"/", "/k", "cgroup", "cgroup"}, false},
        {{"/", "/l", "devtmpfs", "/dev/whatever"}, false},
        {{"/", "/m", "nfs", "srv:/x"}, false},
        {{"/", "/n", "cifs", "//srv/x"}, false},
        {{"/", "/o", "fuse.sshfs", "user@host:"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsComputerMount(c.first), c.second) << c.first.mountPoint << " " << c.first.fsType;
}

TEST(ShellMountInfo, ComputerItemsRootFirstThenByMountPoint)
{
    // Labels are keyed by the source device, not by the mount point. Only two devices have one, so
    // the other items show the fallback names.
    const std::map<std::string, std::wstring> labels = {{"/dev/sda1", L"EFI"},
                                                        {"/dev/sdb1", L"Stick \u00E9"}};
    // The lookup is passed in, which keeps the test free of the machine's real labels. An empty
    // string stands for a device without a label.
    const auto items =
        ComputerItemsFromMounts(ParseMountInfo(kMountInfo), [&labels](const std::string& source) {
            const auto found = labels.find(source);
            return found == labels.end() ? std::wstring() : found->second;
        });
    // /home is mounted after /media in the table but listed before it, which shows the sorting.
    // /data is absent because a later tmpfs covers the ext4 volume there, so the volume cannot be
    // reached by that path. The path of the backup volume keeps its trailing slash.
    EXPECT_EQ(Paths(items), (std::vector<std::wstring>{L"/", L"/boot/efi", L"/home", L"/media/user/My Disk",
                                                       L"/srv/backup/"}));
    // The name is the label if there is one, else the last part of the mount point, with a
    // trailing slash ignored: /srv/backup/ gives "backup". The root has no last part and gets a
    // fixed name.
    EXPECT_EQ(Names(items),
              (std::vector<std::wstring>{L"File System", L"EFI", L"home", L"Stick \u00E9", L"backup"}));
    for (const ShellItem& item : items) {
        EXPECT_TRUE(item.attributes & kShellAttrFileSystem);
        EXPECT_FALSE(item.isFolderShortcut); // mounts are never folder shortcuts
    }
}

TEST(ShellMountInfo, RootTakesItsLabelAndIsListedWhateverItsType)
{
    // A container: "/" is an overlay and nothing else is a block device.
    const auto container = ComputerItemsFromMounts(
        ParseMountInfo("1 0 0:50 / / rw - overlay overlay rw\n2 1 0:51 / /tmp rw - tmpfs tmpfs rw\n"),
        nullptr);
    // An overlay is left out at other mount points, but the root is kept so that Computer is not
    // empty in a container. The null label function is allowed and means that no device has a
    // label.
    ASSERT_EQ(container.size(), 1u);
    EXPECT_EQ(container[0].displayName, L"File System");
    EXPECT_EQ(container[0].parsingName, L"/");

    // A label wins over the fixed name for the root too.
    const auto labelled = ComputerItemsFromMounts(ParseMountInfo("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"),
                                                  [](const std::string&) { return std::wstring(L"Root"); });
    ASSERT_EQ(labelled.size(), 1u);
    EXPECT_EQ(labelled[0].displayName, L"Root");
    // The root item comes from a line of the table; with no mounts at all it is not made up.
    EXPECT_TRUE(ComputerItemsFromMounts({}, nullptr).empty());
}

TEST(ShellDescription, LinesGiveItemsInOrder)
{
    // Each line holds a name, a tab, a path and perhaps a second tab with a flag. The byte order
    // mark must not end up in the first name, nor the carriage return in the first path.
    const auto items = ParseComputerDescription("\xEF\xBB\xBF"
                                                "Local Disk (C:)\tC:\\\r\n"
                                                "\r\n"
                                                "no tab on this line\n"
                                                "Work\t/srv/work\tshortcut\n"
                                                "D on client\t\n"
                                                "Odd\t/odd\tsomething else\n"
                                                "\u00C4rger\t/tmp/\u00E4\n");
    // Two of the seven lines give nothing: the blank one and the one without a tab. A line with a
    // tab but no path still counts, and its item has an empty parsing name.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(Names(items), (std::vector<std::wstring>{L"Local Disk (C:)", L"Work", L"D on client", L"Odd",
                                                       L"\u00C4rger"}));
    EXPECT_EQ(Paths(items), (std::vector<std::wstring>{L"C:\\", L"/srv/work", L"", L"/odd", L"/tmp/\u00E4"}));
    EXPECT_FALSE(items[0].isFolderShortcut);
    EXPECT_TRUE(items[1].isFolderShortcut);
    // Only the word "shortcut" sets the flag. Other text in the third field is ignored and the
    // item is kept.
    EXPECT_FALSE(items[3].isFolderShortcut);
    for (const ShellItem& item : items)
        EXPECT_TRUE(item.attributes & kShellAttrFileSystem);
    EXPECT_TRUE(ParseComputerDescription("").empty());
}

TEST(ShellShares, ShareFoundByItsSourceIgnoringCase)
{
    // The added lines cover an escaped blank in the source, an nfs4 mount whose source looks like
    // a share, and one share mounted twice in different case.
    const auto mounts =
        ParseMountInfo(std::string(kMountInfo) + "50 1 0:60 / /mnt/b rw - smb3 //nas/Media\\040Files rw\n"
                                                 "51 1 0:61 / /mnt/c rw - nfs4 //nfs/data rw\n"
                                                 "52 1 0:62 / /mnt/again rw - smbfs //nas/twice rw\n"
                                                 "53 1 0:63 / /mnt/later rw - cifs //NAS/Twice rw\n");
    // The share's mount point, empty where it is not mounted; a later mount of it wins.
    const std::vector<std::pair<std::wstring, std::string>> cases = {
        {L"\\\\srv\\data", "/mnt/share"},
        {L"\\\\SRV\\DATA", "/mnt/share"},
        {L"//srv/data", "/mnt/share"},
        {L"\\\\srv\\data\\", "/mnt/share"},
        {L"\\\\nas\\media files", "/mnt/b"},
        {L"\\\\nas\\twice", "/mnt/later"},
        {L"\\\\srv\\other", ""},
        {L"\\\\srv", ""},
        {L"\\\\nfs\\data", ""},
        {L"/mnt/share", ""},
        {L"", ""},
        {L"\\\\", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MountPointOfShare(mounts, c.first), c.second)
            << std::string(c.first.begin(), c.first.end());
}

// The machine's shell over a mount table of the test's own: the existence test
// and the mount point come from the same line.
TEST(ShellShares, MachineShellReadsTheMountTableItIsGiven)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile table(dir.filePath("mountinfo"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(QByteArray(kMountInfo) + "60 1 0:70 / /mnt/My\\040Share rw - cifs //nas/docs rw\n");
    // Closing writes out the buffered text, which must be on disk before the shell opens the table
    // by name.
    table.close();
    const SystemShellNamespace shell(QFile::encodeName(table.fileName()).toStdString());
    EXPECT_EQ(shell.ShareMountPoint(L"\\\\nas\\docs"), L"/mnt/My Share");
    EXPECT_TRUE(shell.ShareExists(L"\\\\nas\\docs"));
    EXPECT_FALSE(shell.ShareExists(L"\\\\nas\\other"));
    // The answers stand in the order of the shares asked for, with an empty string for one that is
    // not mounted, so callers can match them by index.
    EXPECT_EQ(shell.ShareMountPoints({L"\\\\srv\\data", L"\\\\nas\\other", L"\\\\nas\\docs"}),
              (std::vector<std::wstring>{L"/mnt/share", L"", L"/mnt/My Share"}));
    // No table to read: nothing is mounted.
    const SystemShellNamespace none(QFile::encodeName(dir.filePath("absent")).toStdString());
    EXPECT_FALSE(none.ShareExists(L"\\\\srv\\data"));
    // Even without a table the result has one entry for each share, here a single empty string and
    // not an empty list.
    EXPECT_EQ(none.ShareMountPoints({L"\\\\srv\\data"}), std::vector<std::wstring>{L""});
}

TEST(ShellLabels, UdevEscapesAreDecoded)
{
    // Here the escape is \x and two hex digits in either case: \x20 is 32, the space, and \x5C is
    // 92, the backslash. As with mount fields, a short or invalid sequence stays as it is.
    EXPECT_EQ(DecodeUdevLabel("My\\x20Disk"), "My Disk");
    EXPECT_EQ(DecodeUdevLabel("a\\x2fb\\x5C"), "a/b\\");
    EXPECT_EQ(DecodeUdevLabel("plain"), "plain");
    EXPECT_EQ(DecodeUdevLabel("cut\\x2"), "cut\\x2");
    EXPECT_EQ(DecodeUdevLabel("bad\\xZZ"), "bad\\xZZ");
}

// Tests of the real shell and of its replacement, with a folder of their own and the global shell
// put back after each one.
class SystemShellTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Null brings back the machine's shell. Without this a failed assertion could leave the fixed
    // one installed for the tests that follow.
    void TearDown() override { SetShellNamespace(nullptr); }
    QTemporaryDir m_dir;
};

TEST_F(SystemShellTest, DescriptionFileReplacesTheEnumeration)
{
    QFile file(m_dir.filePath("computer.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Both %1 markers take the same folder, so one arg call fills in the two paths.
    file.write(QString("Data\t%1\nDesk\t%1/desk\tshortcut\n").arg(m_dir.path()).toUtf8());
    file.close();
    EnvGuard guard("ZT_SHELL_COMPUTER", QFile::encodeName(file.fileName()));

    SystemShellNamespace shell;
    // The name of Computer itself does not come from the description file, which gives only the
    // items.
    EXPECT_EQ(shell.ComputerName(), L"Computer");
    const auto items = shell.ComputerItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].displayName, L"Data");
    EXPECT_EQ(items[0].parsingName, m_dir.path().toStdWString());
    EXPECT_TRUE(items[1].isFolderShortcut);

    // The file is read on every call, and a missing one gives no item.
    ASSERT_TRUE(file.remove());
    // While the variable is set, the description stands in for the mounts completely. If the file
    // is missing, the list is empty and does not fall back to the real volumes.
    EXPECT_TRUE(shell.ComputerItems().empty());
    // A second guard on the same variable. Locals are destroyed in reverse order, so this one goes
    // before the first.
    EnvGuard folder("ZT_SHELL_COMPUTER", QFile::encodeName(m_dir.path()));
    EXPECT_TRUE(shell.ComputerItems().empty());
}

TEST_F(SystemShellTest, FolderExistsOnlyForLocalFolders)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("sub dir"));
    QFile file(m_dir.filePath("file.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A relative "\\tsclient\D" must not be found in the current folder either.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("\\\\tsclient\\D"));
    // The current folder belongs to the whole process, so it is saved before the change and set
    // back at the end, before the temporary folder is deleted.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));

    SystemShellNamespace shell;
    EXPECT_TRUE(shell.FolderExists(m_dir.filePath("sub dir").toStdWString()));
    EXPECT_FALSE(shell.FolderExists(m_dir.filePath("file.txt").toStdWString()));
    EXPECT_FALSE(shell.FolderExists(m_dir.filePath("absent").toStdWString()));
    // The folder exists relative to the current one, so this is false only because a path that
    // does not start at the root is not looked up there.
    EXPECT_FALSE(shell.FolderExists(L"\\\\tsclient\\D"));
    // An empty path must not be taken for the current folder, which does exist.
    EXPECT_FALSE(shell.FolderExists(L""));
    QDir::setCurrent(cwd);
}

TEST_F(SystemShellTest, ReplacementIsUsedUntilReset)
{
    EXPECT_EQ(CurrentShellNamespace()->ComputerName(), L"Computer");
    SetShellNamespace(std::make_shared<FixedShell>());
    const auto shell = CurrentShellNamespace();
    EXPECT_EQ(shell->ComputerName(), L"Fake");
    EXPECT_TRUE(shell->FolderExists(L"\\\\tsclient\\D"));
    // The fixed shell gives a mount point for any share, and the inherited ShareExists has to
    // agree with it.
    EXPECT_TRUE(shell->ShareExists(L"\\\\any\\thing"));
    ASSERT_EQ(shell->ComputerItems().size(), 1u);
    SetShellNamespace(nullptr);
    // The shell is fetched again on purpose: the local variable still refers to the fixed one, and
    // only a new call shows the reset.
    EXPECT_EQ(CurrentShellNamespace()->ComputerName(), L"Computer");
    EXPECT_FALSE(CurrentShellNamespace()->FolderExists(L"\\\\tsclient\\D"));
}
