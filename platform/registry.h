#pragma once
// The registry stand-in: keys and string values read from the text file that
// ZT_REGISTRY names. No variable or no file gives an empty registry.
//
// File format (UTF-8, an optional byte-order mark):
//   [HKEY_USERS\S-1-5-21-1\Network\Z]     one section per key, the path as on Windows
//   RemotePath=\\srv\data                  name=value lines belong to the section above
// Blank lines and lines starting with ';' or '#' are comments. A section with an
// unknown root or an empty path component is ignored together with its lines; so
// are lines without '=', lines with an empty name and lines before any section.
// Names and values are trimmed of blanks. A repeated section adds to the same
// key; a repeated value name keeps the last value. Keys exist from their first
// mention (a section also makes every key above it), subkeys enumerate in that
// order, and key and value names compare ignoring case, as on Windows.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class RegRoot
{
    ClassesRoot,
    CurrentUser,
    LocalMachine,
    Users,
    CurrentConfig,
};

// Status codes, with the Windows numbers.
enum RegStatus : long
{
    kRegSuccess = 0,
    kRegFileNotFound = 2, // no such key or value
    kRegInvalidHandle = 6,
    kRegMoreData = 234, // the name or value does not fit the caller's buffer
    kRegNoMoreItems = 259,
};

// A source of keys and values. The file-backed one is the default; tests
// install their own with SetRegistry.
class Registry
{
public:
    virtual ~Registry() = default;
    // True when the key exists; the root itself (empty path) always does.
    virtual bool KeyExists(RegRoot root, const std::wstring& path) const = 0;
    // Names of the direct subkeys in enumeration order; empty for a missing key.
    virtual std::vector<std::wstring> SubKeys(RegRoot root, const std::wstring& path) const = 0;
    // The subkey name at index in enumeration order; false past the last one or
    // for a missing key. The default takes it from SubKeys.
    virtual bool SubKeyAt(RegRoot root, const std::wstring& path, std::size_t index,
                          std::wstring* name) const;
    // False when the key or the value is missing.
    virtual bool Value(RegRoot root, const std::wstring& path, const std::wstring& name,
                       std::wstring* text) const = 0;
};

// The registry of a parsed file.
class FileRegistry : public Registry
{
public:
    FileRegistry();
    ~FileRegistry() override;
    FileRegistry(const FileRegistry&) = delete;
    FileRegistry& operator=(const FileRegistry&) = delete;

    // Parses the text of a registry file; never fails (bad lines are skipped).
    static std::unique_ptr<FileRegistry> Parse(const std::string& text);
    // A missing or unreadable file gives an empty registry, and so does one that
    // is no regular file or is too large (reported, see platform/inputfile.h).
    static std::unique_ptr<FileRegistry> Load(const std::string& fileName);

    bool KeyExists(RegRoot root, const std::wstring& path) const override;
    std::vector<std::wstring> SubKeys(RegRoot root, const std::wstring& path) const override;
    bool SubKeyAt(RegRoot root, const std::wstring& path, std::size_t index,
                  std::wstring* name) const override;
    bool Value(RegRoot root, const std::wstring& path, const std::wstring& name,
               std::wstring* text) const override;

private:
    struct Key;
    Key* Find(RegRoot root, const std::wstring& path) const;
    Key* Make(RegRoot root, const std::vector<std::wstring>& parts);

    std::vector<std::unique_ptr<Key>> m_roots;
};

// The installed registry; without one, the file that ZT_REGISTRY names, parsed
// once and parsed again only when the variable or the file changed (its
// identity, size or times), so that a changed file is seen by the next open.
std::shared_ptr<const Registry> CurrentRegistry();
// Installs a replacement; null goes back to the file.
void SetRegistry(std::shared_ptr<const Registry> registry);

// An open key: a snapshot of the registry taken when it was opened.
struct RegKey
{
    std::shared_ptr<const Registry> source;
    RegRoot root = RegRoot::Users;
    std::wstring path;
};

// Opens root\subKey (an empty subKey opens the root): kRegSuccess or kRegFileNotFound.
long RegOpenKey(RegRoot root, const std::wstring& subKey, RegKey* key);
// The subkey name at index; kRegNoMoreItems past the last one, kRegMoreData when
// the name needs nameUnits UTF-16 units or more (one is kept for the terminator).
long RegEnumKey(const RegKey& key, std::uint32_t index, std::size_t nameUnits, std::wstring* name);
// A string value, read as into a buffer of bufferBytes: kRegMoreData when its
// UTF-16 form with the terminator is larger, kRegFileNotFound when it is missing.
long RegQueryString(const RegKey& key, const std::wstring& valueName, std::size_t bufferBytes,
                    std::wstring* text);
// Releases the snapshot; the key reads as closed afterwards (kRegInvalidHandle).
void RegCloseKey(RegKey* key);

} // namespace platform
