// Mapped network drives: read from every loaded user profile in the registry,
// kept when their share can be reached, labelled as Explorer labels them.
#include "folvane_ui/netdrives.h"

#include "platform/shellnamespace.h"

namespace {

constexpr std::size_t kNameUnits = 512;   // subkey names: 511 units and a terminator
constexpr std::size_t kValueBytes = 1040; // string values

// The text of a value ends at its first NUL.
QString valueText(const std::wstring& text)
{
    const std::size_t end = text.find(L'\0');
    return QString::fromStdWString(end == std::wstring::npos ? text : text.substr(0, end));
}

// A drive key is named after one drive letter; anything else is no drive.
bool isDriveLetter(const QString& name)
{
    if (name.size() != 1) {
        return false;
    }
    const ushort c = name.at(0).unicode();
    // Either case passes and is kept as written, so a key z gives the drive z:.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

namespace folvane {

// Fills names with the direct subkeys of subKey in enumeration order. The loop ends only on a
// status other than kRegSuccess, so that value is never returned, even after a full listing; the
// callers here ignore the status and go by the names. A key that cannot be opened leaves names
// empty.
long enumRegSubKeys(platform::RegRoot root, const QString& subKey, std::vector<QString>* names)
{
    names->clear();
    platform::RegKey key;
    long status = platform::RegOpenKey(root, subKey.toStdWString(), &key);
    if (status != platform::kRegSuccess) {
        return status;
    }
    for (std::uint32_t index = 0;; ++index) {
        std::wstring name;
        status = platform::RegEnumKey(key, index, kNameUnits, &name);
        if (status != platform::kRegSuccess) {
            break;
        }
        names->push_back(QString::fromStdWString(name));
    }
    platform::RegCloseKey(&key);
    return status;
}

// Works in two passes: first each profile's Network key is searched for drives with a RemotePath,
// then the shell is asked once where all those shares are mounted. Only drives with a mount point
// reach the result, in the order they were read. A letter mapped in two profiles can appear twice;
// rebuildRootLists takes the first.
bool readNetDrivesFromRegistry(std::vector<NetDriveInfo>* drives)
{
    std::vector<QString> profiles;
    enumRegSubKeys(platform::RegRoot::Users, QString(), &profiles);
    if (profiles.empty()) {
        return false;
    }
    drives->clear();
    std::vector<NetDriveInfo> mapped;
    // Parallel to mapped: shares[i] is the path of mapped[i], which lets the shell's answers be
    // matched by index.
    std::vector<std::wstring> shares;
    for (const QString& profile : profiles) {
        const QString network = profile + QStringLiteral("\\Network");
        std::vector<QString> letters;
        enumRegSubKeys(platform::RegRoot::Users, network, &letters);
        for (const QString& letter : letters) {
            if (!isDriveLetter(letter)) {
                continue;
            }
            platform::RegKey key;
            if (platform::RegOpenKey(platform::RegRoot::Users,
                                     (network + QLatin1Char('\\') + letter).toStdWString(),
                                     &key) != platform::kRegSuccess) {
                continue;
            }
            std::wstring remote;
            if (platform::RegQueryString(key, L"RemotePath", kValueBytes, &remote) == platform::kRegSuccess) {
                NetDriveInfo info;
                info.strDrive = letter + QLatin1Char(':');
                info.strRemotePath = valueText(remote);
                shares.push_back(info.strRemotePath.toStdWString());
                mapped.push_back(info);
            }
            platform::RegCloseKey(&key);
        }
    }
    // Only drives whose share is mounted here; the shell answers for all at once.
    const std::shared_ptr<const platform::ShellNamespace> shell = platform::CurrentShellNamespace();
    // Without a shell nothing counts as mounted and no drive is added.
    if (shell) {
        const std::vector<std::wstring> points = shell->ShareMountPoints(shares);
        Q_ASSERT(points.size() == mapped.size());
        for (std::size_t i = 0; i < mapped.size(); ++i) {
            if (!points[i].empty()) {
                mapped[i].strMountPoint = QString::fromStdWString(points[i]);
                drives->push_back(mapped[i]);
            }
        }
    }
    return !drives->empty();
}

// The key's name is the share's path with each backslash turned into #, since a backslash
// separates registry keys: \\nas\music is looked up as ##nas#music. Only the current user's key is
// read, whichever profile the drive came from. An absent key or value gives an empty label.
QString getDriveLabel(const QString& remotePath)
{
    QString name = remotePath;
    name.replace(QLatin1Char('\\'), QLatin1Char('#'));
    platform::RegKey key;
    const QString path =
        QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MountPoints2\\") + name;
    if (platform::RegOpenKey(platform::RegRoot::CurrentUser, path.toStdWString(), &key) !=
        platform::kRegSuccess) {
        return QString();
    }
    QString label;
    std::wstring text;
    if (platform::RegQueryString(key, L"_LabelFromReg", kValueBytes, &text) == platform::kRegSuccess) {
        label = valueText(text);
    }
    platform::RegCloseKey(&key);
    return label;
}

// Builds a label from the path, then lets one from the registry replace it. For Z: on \\nas\music
// the last backslash is at index 5, so share is music, server is \\nas and the label is music
// (\\nas) (Z:); a registry label Tunes makes it Tunes (Z:).
bool getNetDrives(std::vector<NetDriveInfo>* drives)
{
    readNetDrivesFromRegistry(drives);
    for (NetDriveInfo& drive : *drives) {
        const int p = drive.strRemotePath.lastIndexOf(QLatin1Char('\\'));
        if (p >= 0) {
            const QString share = drive.strRemotePath.mid(p + 1);
            const QString server = drive.strRemotePath.left(p);
            drive.strLabel = share + QStringLiteral(" (") + server + QStringLiteral(") ") + QLatin1Char('(') +
                             drive.strDrive + QLatin1Char(')');
        } else {
            drive.strLabel = drive.strDrive;
        }
        const QString label = getDriveLabel(drive.strRemotePath);
        if (!label.isEmpty()) {
            drive.strLabel = label + QStringLiteral(" (") + drive.strDrive + QLatin1Char(')');
        }
    }
    return !drives->empty();
}

} // namespace folvane
