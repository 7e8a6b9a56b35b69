#pragma once
// The shell stand-in: what Computer lists, and the existence tests that the
// picker's root level asks the shell for.
//
// Computer's items come from /proc/self/mountinfo: "/" first, then, sorted by
// mount point, the mounts of block devices (/dev/...), leaving out loop and
// squashfs images and pseudo, memory and network file systems. Display name:
// the volume label (/dev/disk/by-label), else the mount point's last component
// ("/" shows "File System"); parsing name: the mount point.
//
// ZT_SHELL_COMPUTER names a description file that replaces the enumeration:
// UTF-8, one item a line: display name TAB parsing name [TAB "shortcut"]. The
// parsing name may be empty (a redirected drive); lines without a tab are
// ignored, as are blank lines. A variable naming a missing file gives no item.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Item attributes, with the shell's bit values.
constexpr std::uint32_t kShellAttrHasSubfolder = 0x80000000u;
constexpr std::uint32_t kShellAttrFileSystem = 0x40000000u;
constexpr std::uint32_t kShellAttrFolder = 0x20000000u;

// Whether a parsing name separates its folders with backslashes, as the Windows
// shell's do. Here a parsing name is a mount point or a folder path, in which '/'
// separates and a backslash is a character of a name.
constexpr bool kParsingNamesUseBackslashes = false;

struct ShellItem
{
    std::wstring displayName;
    std::wstring parsingName; // the mount point; empty for a redirected drive
    std::uint32_t attributes = kShellAttrFileSystem | kShellAttrFolder;
    bool isFolderShortcut = false; // only from a description line marked "shortcut"
};

// One line of mountinfo, with its escapes (\040 and the like) decoded.
struct MountEntry
{
    std::string root;
    std::string mountPoint;
    std::string fsType;
    std::string source;
};

class ShellNamespace
{
public:
    virtual ~ShellNamespace() = default;
    // Computer's own display name.
    virtual std::wstring ComputerName() const = 0;
    // Computer's items, in the shell's order.
    virtual std::vector<ShellItem> ComputerItems() const = 0;
    // True when a folder exists at path. A UNC path ("\\server\...") never does
    // here, so redirected drives ("\\tsclient\D") drop out.
    virtual bool FolderExists(const std::wstring& path) const = 0;
    // Where a share such as \\srv\data is mounted: the mount point of a CIFS/SMB
    // file system with that source (//srv/data, ignoring case); empty when none
    // is. Never touches the network.
    virtual std::wstring ShareMountPoint(const std::wstring& uncPath) const = 0;
    // ShareMountPoint of each share, in order. The default asks one at a time.
    virtual std::vector<std::wstring> ShareMountPoints(const std::vector<std::wstring>& uncPaths) const;
    // PathFileExists of a share: it is mounted here.
    bool ShareExists(const std::wstring& uncPath) const { return !ShareMountPoint(uncPath).empty(); }
};

// The machine's shell: reads ZT_SHELL_COMPUTER, mountinfo and the labels on every call.
class SystemShellNamespace : public ShellNamespace
{
public:
    // mountInfo: the mount table to read; tests give a file of their own.
    explicit SystemShellNamespace(std::string mountInfo = "/proc/self/mountinfo");
    std::wstring ComputerName() const override;
    std::vector<ShellItem> ComputerItems() const override;
    bool FolderExists(const std::wstring& path) const override;
    std::wstring ShareMountPoint(const std::wstring& uncPath) const override;
    // Reads the mount table once for all of them.
    std::vector<std::wstring> ShareMountPoints(const std::vector<std::wstring>& uncPaths) const override;

private:
    std::vector<MountEntry> ReadMounts() const;

    std::string m_mountInfo;
};

// The installed shell; without one, a SystemShellNamespace.
std::shared_ptr<const ShellNamespace> CurrentShellNamespace();
// Installs a replacement; null goes back to the machine's shell.
void SetShellNamespace(std::shared_ptr<const ShellNamespace> shell);

// The pieces the machine's shell is made of, for tests.

// Parses mountinfo text; malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(const std::string& text);
// Decodes mountinfo's octal escapes (\040 space, \011 tab, \012 newline, \134 backslash).
std::string DecodeMountField(const std::string& field);
// True for a mount that Computer lists (block device, not an image, pseudo or network file system).
bool IsComputerMount(const MountEntry& mount);
// Computer's items from the mount table: "/" first, then the listed mounts by
// mount point; a later mount on the same point hides an earlier one.
// labelOf gives the volume label of a source device, empty when it has none.
std::vector<ShellItem>
ComputerItemsFromMounts(const std::vector<MountEntry>& mounts,
                        const std::function<std::wstring(const std::string&)>& labelOf);
// Parses a description file's text.
std::vector<ShellItem> ParseComputerDescription(const std::string& text);
// The mount point of a CIFS/SMB mount that has the share as its source (the
// last one, which is the one seen there); empty when there is none.
std::string MountPointOfShare(const std::vector<MountEntry>& mounts, const std::wstring& uncPath);
// Decodes udev's \xHH escapes in a /dev/disk/by-label name.
std::string DecodeUdevLabel(const std::string& name);

} // namespace platform
