/*
 * Answers what a file manager would show under the computer, whether a folder exists, and where a
 * network share is mounted. Drives come from a description file when the variable names one, else
 * from the mount table: its text is parsed into entries, filtered, named by disk label and reduced
 * to those that are directories. Shares are found in the same table by comparing their sources
 * with the UNC path in one common spelling. The parsing functions work on text and entries passed
 * in; the SystemShellNamespace methods do the reading.
 */
#include "platform/shellnamespace.h"

#include "platform/filecontent.h"
#include "platform/inputfile.h"
#include "platform/serviceslot.h"
#include "platform/textconv.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <dirent.h>
#include <limits.h>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <utility>

namespace platform {

namespace {

constexpr const char kComputerVariable[] = "ZT_SHELL_COMPUTER";
constexpr const char kLabelDir[] = "/dev/disk/by-label";

// Memory, pseudo, image and network file systems: none of them is a drive.
const std::set<std::string> kSkippedTypes = {
    // images
    "squashfs", "erofs",
    // memory and layered
    "tmpfs", "devtmpfs", "ramfs", "overlay", "overlayfs", "aufs",
    // automounter and kernel pseudo file systems
    "autofs", "proc", "sysfs", "cgroup", "cgroup2", "devpts", "mqueue", "debugfs", "tracefs", "securityfs",
    "pstore", "bpf", "configfs", "fusectl", "hugetlbfs", "efivarfs", "binfmt_misc", "rpc_pipefs", "nsfs",
    "selinuxfs",
    // network
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "9p", "davfs", "lustre",
    "fuse.sshfs", "fuse.davfs2", "fuse.glusterfs", "fuse.rclone", "fuse.s3fs"};

// File system types whose source is compared with a UNC path. They also stand in kSkippedTypes, so
// a mounted share isn't listed as a drive.
const std::set<std::string> kShareTypes = {"cifs", "smb3", "smbfs"};

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::wstring Wide(const std::string& text)
{
    return Utf8ToWide(text.data(), text.size());
}

std::wstring Fold(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

// A share path in one spelling: forward slashes, no trailing slash, folded case.
std::wstring ShareKey(std::wstring path)
{
    // Brings both notations together: "\\Srv\Data\" and "//srv/data" both become "//srv/data".
    std::replace(path.begin(), path.end(), L'\\', L'/');
    // The limit of 2 keeps the leading pair of slashes, even when nothing follows it.
    while (path.size() > 2 && path.back() == L'/')
        path.pop_back();
    return Fold(path);
}

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    // When the path can't be resolved it is returned as given, so it can still serve as a key for
    // comparing.
    if (::realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    // stat follows symbolic links, so a link to a directory counts as one.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Device (resolved) to label, from the links in /dev/disk/by-label.
std::map<std::string, std::wstring> ReadLabels()
{
    std::map<std::string, std::wstring> labels;
    DIR* dir = ::opendir(kLabelDir);
    if (!dir)
        return labels;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Each link is named after the label and points to the device. emplace keeps the first
        // label read when two links lead to the same device.
        labels.emplace(RealPath(std::string(kLabelDir) + "/" + name), Wide(DecodeUdevLabel(name)));
    }
    ::closedir(dir);
    return labels;
}

ServiceSlot<const ShellNamespace, SystemShellNamespace> g_shell;

} // namespace

// Undoes the octal escapes of the mount table, where a space is written \040: 0 * 64 + 4 * 8 + 0 =
// 32. The first digit goes only up to 3 so that the result fits one byte. A backslash that starts
// no such escape is copied as it is.
std::string DecodeMountField(const std::string& field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<MountEntry> ParseMountInfo(const std::string& text)
{
    std::vector<MountEntry> mounts;
    for (const std::string& line : SplitLines(text)) {
        std::istringstream in(line);
        std::vector<std::string> fields;
        std::string field;
        // Splitting at blanks works because blanks inside a field are escaped. Decoding must
        // therefore wait until the fields are apart.
        while (in >> field)
            fields.push_back(field);
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const auto separator =
            std::find(fields.begin() + std::min<std::size_t>(fields.size(), 6), fields.end(), "-");
        // Six fixed fields, the dash, the type and the source make nine, as in "36 35 8:1 / /mnt
        // rw - ext4 /dev/sda1". The search starts after the fixed fields, so a "-" among them
        // isn't taken for the separator. The distance check ensures that type and source exist.
        if (fields.size() < 9 || separator == fields.end() || fields.end() - separator < 3)
            continue;
        MountEntry mount;
        mount.root = DecodeMountField(fields[3]);
        mount.mountPoint = DecodeMountField(fields[4]);
        mount.fsType = DecodeMountField(*(separator + 1));
        mount.source = DecodeMountField(*(separator + 2));
        if (mount.mountPoint.empty() || mount.mountPoint[0] != '/')
            continue;
        mounts.push_back(mount);
    }
    return mounts;
}

// Accepts only sources under /dev/ that are not loop devices, then rules out types by name. A
// source such as "tmpfs" already fails the first test.
bool IsComputerMount(const MountEntry& mount)
{
    if (mount.source.compare(0, 5, "/dev/") != 0 || mount.source.compare(0, 9, "/dev/loop") == 0)
        return false;
    return kSkippedTypes.count(mount.fsType) == 0;
}

// Lists the root first and then the other drives by mount point. labelOf may be an empty function;
// then names come from the mount points.
std::vector<ShellItem> ComputerItemsFromMounts(const std::vector<MountEntry>& mounts,
                                               const std::function<std::wstring(const std::string&)>& labelOf)
{
    // The last mount on a point is the one that is seen there.
    std::map<std::string, const MountEntry*> visible;
    // The map holds pointers into mounts, which are good for this call only. A later entry for the
    // same point overwrites the earlier one.
    for (const MountEntry& mount : mounts)
        visible[mount.mountPoint] = &mount;

    std::vector<ShellItem> items;
    // The name is the disk label if there is one, "File System" for the root, else the last part
    // of the mount point: /media/usb gives "usb".
    auto makeItem = [&labelOf](const MountEntry& mount) {
        ShellItem item;
        item.parsingName = FileNameToWide(mount.mountPoint);
        item.displayName = labelOf ? labelOf(mount.source) : std::wstring();
        if (item.displayName.empty()) {
            if (mount.mountPoint == "/") {
                item.displayName = L"File System";
            } else {
                std::string point = mount.mountPoint;
                // With a trailing slash left on, the part after the last slash would be empty.
                while (point.size() > 1 && point.back() == '/')
                    point.pop_back();
                item.displayName = Wide(point.substr(point.find_last_of('/') + 1));
            }
        }
        return item;
    };
    // The root skips IsComputerMount, so it is listed even when it lies on an overlay, as in a
    // container.
    const auto root = visible.find("/");
    if (root != visible.end())
        items.push_back(makeItem(*root->second));
    // std::map already orders the rest by mount point.
    for (const auto& entry : visible) {
        if (entry.first != "/" && IsComputerMount(*entry.second))
            items.push_back(makeItem(*entry.second));
    }
    return items;
}

// Each line holds a display name, a tab and a parsing name, and may add a tab and a third field.
// Lines without a tab are skipped; anything after a third tab is ignored.
std::vector<ShellItem> ParseComputerDescription(const std::string& text)
{
    std::string bytes = text;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    std::vector<ShellItem> items;
    for (const std::string& line : SplitLines(bytes)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const auto second = line.find('\t', tab + 1);
        ShellItem item;
        item.displayName = Wide(line.substr(0, tab));
        item.parsingName =
            Wide(line.substr(tab + 1, second == std::string::npos ? second : second - tab - 1));
        if (second != std::string::npos) {
            const auto third = line.find('\t', second + 1);
            // Only the exact word "shortcut" sets the flag; case and blanks count.
            item.isFolderShortcut =
                line.substr(second + 1, third == std::string::npos ? third : third - second - 1) ==
                "shortcut";
        }
        items.push_back(item);
    }
    return items;
}

// Returns the mount point of the last matching mount, or an empty string. The whole share must
// match: with //srv/data mounted, \\srv\data\sub is not found.
std::string MountPointOfShare(const std::vector<MountEntry>& mounts, const std::wstring& uncPath)
{
    const std::wstring wanted = ShareKey(uncPath);
    // Anything without the two leading slashes, or with nothing after them, is no UNC path.
    if (wanted.size() < 3 || wanted.compare(0, 2, L"//") != 0)
        return std::string();
    std::string point;
    for (const MountEntry& mount : mounts) {
        if (kShareTypes.count(mount.fsType) && ShareKey(Wide(mount.source)) == wanted)
            point = mount.mountPoint;
    }
    return point;
}

// Undoes the \xHH escapes in the link names: "My\x20Disk" becomes "My Disk", as 2 * 16 + 0 = 32.
// Incomplete or malformed escapes are copied unchanged. The result is still bytes, so a character
// escaped as several bytes is whole again before it is converted to wide text.
std::string DecodeUdevLabel(const std::string& name)
{
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hex(name[i + 2]) >= 0 &&
            hex(name[i + 3]) >= 0) {
            out.push_back(static_cast<char>(hex(name[i + 2]) * 16 + hex(name[i + 3])));
            i += 3;
            continue;
        }
        out.push_back(name[i]);
    }
    return out;
}

SystemShellNamespace::SystemShellNamespace(std::string mountInfo) : m_mountInfo(std::move(mountInfo)) {}

std::vector<MountEntry> SystemShellNamespace::ReadMounts() const
{
    std::string text;
    // An unreadable mount table counts as one without mounts.
    return ReadFileContent(m_mountInfo, &text) ? ParseMountInfo(text) : std::vector<MountEntry>();
}

std::wstring SystemShellNamespace::ComputerName() const
{
    return L"Computer";
}

std::vector<ShellItem> SystemShellNamespace::ComputerItems() const
{
    const char* description = std::getenv(kComputerVariable);
    std::string text;
    // A description that is set replaces the mount table entirely; there is no fallback when it
    // can't be read.
    if (description && *description) {
        // A description that is missing, or no regular file, lists nothing.
        if (ReadInputFile(description, &text) != InputFileResult::Read)
            return {};
        return ParseComputerDescription(text);
    }
    if (!ReadFileContent(m_mountInfo, &text))
        return {};
    const std::map<std::string, std::wstring> labels = ReadLabels();
    auto labelOf = [&labels](const std::string& source) {
        // The labels are keyed by resolved device path, so the source is resolved too. Otherwise a
        // mount made through a link in /dev would miss its label.
        const auto found = labels.find(RealPath(source));
        return found == labels.end() ? std::wstring() : found->second;
    };
    std::vector<ShellItem> items = ComputerItemsFromMounts(ParseMountInfo(text), labelOf);
    // Files bind-mounted into a container (/etc/hosts and the like) are no drives.
    items.erase(
        std::remove_if(items.begin(), items.end(),
                       [](const ShellItem& item) { return !IsDirectory(WideToFileName(item.parsingName)); }),
        items.end());
    return items;
}

bool SystemShellNamespace::FolderExists(const std::wstring& path) const
{
    // A UNC path is refused without asking the file system; ShareMountPoint gives the local folder
    // for one.
    if (path.empty() || path.compare(0, 2, L"\\\\") == 0)
        return false;
    return IsDirectory(WideToFileName(path));
}

std::wstring SystemShellNamespace::ShareMountPoint(const std::wstring& uncPath) const
{
    return FileNameToWide(MountPointOfShare(ReadMounts(), uncPath));
}

// Gives one result per path, in the same order, with whatever ShareMountPoint returns for each.
std::vector<std::wstring> ShellNamespace::ShareMountPoints(const std::vector<std::wstring>& uncPaths) const
{
    std::vector<std::wstring> points;
    points.reserve(uncPaths.size());
    for (const std::wstring& path : uncPaths)
        points.push_back(ShareMountPoint(path));
    return points;
}

std::vector<std::wstring>
SystemShellNamespace::ShareMountPoints(const std::vector<std::wstring>& uncPaths) const
{
    // The table is read once for the whole list, so all results come from the same state of the
    // mounts. Shares that aren't mounted still get their place in the result.
    const std::vector<MountEntry> mounts = ReadMounts();
    std::vector<std::wstring> points;
    points.reserve(uncPaths.size());
    for (const std::wstring& path : uncPaths)
        points.push_back(FileNameToWide(MountPointOfShare(mounts, path)));
    return points;
}

std::shared_ptr<const ShellNamespace> CurrentShellNamespace()
{
    return g_shell.Get();
}

void SetShellNamespace(std::shared_ptr<const ShellNamespace> shell)
{
    g_shell.Set(std::move(shell));
}

} // namespace platform
