/*
 * Builds a tree of keys from the text of a registry file and answers lookups by walking it. Load
 * hands the file's text to Parse, which grows the tree through Make; after that the tree is only
 * read, through Find. CurrentRegistry chooses between the installed object and the cached parse,
 * with one mutex over both. An open key holds a shared pointer to the registry it was opened on,
 * so it goes on reading the same data after the cache or the installed object is replaced.
 */
#include "platform/registry.h"

#include "platform/inputfile.h"
#include "platform/textconv.h"

#include <cstdlib>
#include <cwctype>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <utility>

namespace platform {

// One key with its values and subkeys. Each child is held twice: children owns it, byFolded points
// to it for lookup. Those pointers stay good while children grows, because only the owning
// pointers move and not the keys.
struct FileRegistry::Key
{
    // The child whose folded name is folded, or null.
    Key* Child(const std::wstring& folded) const
    {
        const auto found = byFolded.find(folded);
        return found == byFolded.end() ? nullptr : found->second;
    }

    // The caller must know from Child that the folded name is new. With a duplicate, emplace would
    // keep the old entry, and the new child would be enumerated but never found by name.
    Key* AddChild(std::unique_ptr<Key> child)
    {
        Key* raw = child.get();
        byFolded.emplace(raw->folded, raw);
        children.push_back(std::move(child));
        return raw;
    }

    // The spelling of the first mention; enumeration returns this one.
    std::wstring name;
    std::wstring folded;
    // Entries are appended or overwritten in place and never removed, so the positions kept in
    // valueIndex stay right.
    std::vector<std::pair<std::wstring, std::wstring>> values;
    std::unordered_map<std::wstring, std::size_t> valueIndex; // folded value name to its place in values
    std::vector<std::unique_ptr<Key>> children;               // enumeration order
    std::unordered_map<std::wstring, Key*> byFolded;          // the same children by folded name
};

namespace {

constexpr const char kRegistryVariable[] = "ZT_REGISTRY";

// The order must match RegRoot: the constructor fills m_roots in this order, while Make and Find
// index it with the enum value.
const std::pair<const wchar_t*, RegRoot> kRootNames[] = {
    {L"HKEY_CLASSES_ROOT", RegRoot::ClassesRoot},     {L"HKEY_CURRENT_USER", RegRoot::CurrentUser},
    {L"HKEY_LOCAL_MACHINE", RegRoot::LocalMachine},   {L"HKEY_USERS", RegRoot::Users},
    {L"HKEY_CURRENT_CONFIG", RegRoot::CurrentConfig},
};

std::wstring Fold(const std::wstring& text)
{
    std::wstring out(text);
    for (wchar_t& c : out) {
        // ASCII letters are folded by arithmetic, so the locale can't change how they compare.
        // Other characters go through towlower, which follows the current C locale.
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        else if (c > 0x7F)
            c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return out;
}

std::wstring Trim(const std::wstring& text)
{
    const auto first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return std::wstring();
    const auto last = text.find_last_not_of(L" \t");
    return text.substr(first, last - first + 1);
}

// Splits a key path at single backslashes; false when a component is empty.
bool SplitPath(const std::wstring& path, std::vector<std::wstring>* parts)
{
    parts->clear();
    // An empty path names the root itself and is valid, with no parts.
    if (path.empty())
        return true;
    std::size_t start = 0;
    for (;;) {
        const auto end = path.find(L'\\', start);
        // "Network\Z" gives "Network", then "Z". A leading, doubled or trailing backslash gives an
        // empty part here and makes the whole path invalid.
        const std::wstring part = path.substr(start, end == std::wstring::npos ? end : end - start);
        if (part.empty())
            return false;
        parts->push_back(part);
        if (end == std::wstring::npos)
            return true;
        start = end + 1;
    }
}

bool RootFromName(const std::wstring& name, RegRoot* root)
{
    const std::wstring folded = Fold(name);
    for (const auto& entry : kRootNames) {
        if (folded == Fold(entry.first)) {
            *root = entry.second;
            return true;
        }
    }
    return false;
}

// Units the text takes in UTF-16.
std::size_t Utf16Units(const std::wstring& text)
{
    std::size_t units = 0;
    // A wchar_t above 0xFFFF takes a surrogate pair, so "A" followed by U+1F600 counts 3 units.
    for (wchar_t c : text)
        units += static_cast<std::uint32_t>(c) > 0xFFFF ? 2 : 1;
    return units;
}

std::mutex g_registryMutex;
std::shared_ptr<const Registry> g_installed;

// The last parsed registry file, with what it was parsed from.
struct ParsedFile
{
    std::string fileName;
    InputFileStamp stamp;
    std::shared_ptr<const Registry> registry;
};
ParsedFile g_parsed;

} // namespace

FileRegistry::FileRegistry()
{
    for (const auto& entry : kRootNames) {
        auto key = std::make_unique<Key>();
        key->name = entry.first;
        key->folded = Fold(key->name);
        m_roots.push_back(std::move(key));
    }
}

// Defined here because destroying m_roots needs the complete Key, which the header only declares.
FileRegistry::~FileRegistry() = default;

std::unique_ptr<FileRegistry> FileRegistry::Parse(const std::string& text)
{
    auto registry = std::make_unique<FileRegistry>();
    std::string bytes = text;
    // Left in place, the mark would stand before the '[' of a section on the first line.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);

    Key* section = nullptr;
    std::istringstream lines(bytes);
    std::string raw;
    while (std::getline(lines, raw)) {
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::wstring cleaned = Trim(Utf8ToWide(raw.data(), raw.size()));
        if (cleaned.empty() || cleaned[0] == L';' || cleaned[0] == L'#')
            continue;
        if (cleaned[0] == L'[') {
            // Cleared before the checks below, so that lines under a rejected header are dropped
            // and don't land in the previous key.
            section = nullptr;
            // This also rejects a lone "[", so the substr below has at least two characters to cut
            // off.
            if (cleaned.back() != L']')
                continue;
            std::vector<std::wstring> parts;
            if (!SplitPath(cleaned.substr(1, cleaned.size() - 2), &parts) || parts.empty())
                continue;
            RegRoot root;
            if (!RootFromName(parts.front(), &root))
                continue;
            // The first part chose the root; the rest is the path below it.
            // [HKEY_USERS\S-1-5-21-1\Network\Z] leaves three parts for Make.
            parts.erase(parts.begin());
            section = registry->Make(root, parts);
            continue;
        }
        // Only the first '=' separates, so "A=b=c" gives the name A and the value b=c.
        const auto equals = cleaned.find(L'=');
        if (!section || equals == std::wstring::npos)
            continue;
        const std::wstring name = Trim(cleaned.substr(0, equals));
        const std::wstring value = Trim(cleaned.substr(equals + 1));
        if (name.empty())
            continue;
        // Tries to claim the next free place. If the folded name is already there, its old place
        // comes back and only the text is replaced: "Path=a" then "PATH=b" leaves one value,
        // spelled Path, with the text b.
        const auto placed = section->valueIndex.emplace(Fold(name), section->values.size());
        if (placed.second)
            section->values.emplace_back(name, value);
        else
            section->values[placed.first->second].second = value;
    }
    return registry;
}

// Never returns null, which lets RegOpenKey use the current registry without a check when it comes
// from a file.
std::unique_ptr<FileRegistry> FileRegistry::Load(const std::string& fileName)
{
    std::string text;
    if (ReadInputFile(fileName, &text) != InputFileResult::Read)
        return std::make_unique<FileRegistry>();
    return Parse(text);
}

// Walks down from the root and adds each key that is missing. A key that exists under another case
// is reused and keeps its first spelling.
FileRegistry::Key* FileRegistry::Make(RegRoot root, const std::vector<std::wstring>& parts)
{
    Key* key = m_roots[static_cast<std::size_t>(root)].get();
    for (const std::wstring& part : parts) {
        const std::wstring folded = Fold(part);
        Key* next = key->Child(folded);
        if (!next) {
            auto child = std::make_unique<Key>();
            child->name = part;
            child->folded = folded;
            next = key->AddChild(std::move(child));
        }
        key = next;
    }
    return key;
}

// Null for a missing key and also for a path with an empty component. An empty path returns the
// root key.
FileRegistry::Key* FileRegistry::Find(RegRoot root, const std::wstring& path) const
{
    std::vector<std::wstring> parts;
    if (!SplitPath(path, &parts))
        return nullptr;
    Key* key = m_roots[static_cast<std::size_t>(root)].get();
    for (const std::wstring& part : parts) {
        key = key->Child(Fold(part));
        if (!key)
            return nullptr;
    }
    return key;
}

bool FileRegistry::KeyExists(RegRoot root, const std::wstring& path) const
{
    return Find(root, path) != nullptr;
}

std::vector<std::wstring> FileRegistry::SubKeys(RegRoot root, const std::wstring& path) const
{
    std::vector<std::wstring> names;
    if (const Key* key = Find(root, path)) {
        for (const auto& child : key->children)
            names.push_back(child->name);
    }
    return names;
}

// Reads the one child directly, where the inherited version would copy every name for each index.
bool FileRegistry::SubKeyAt(RegRoot root, const std::wstring& path, std::size_t index,
                            std::wstring* name) const
{
    const Key* key = Find(root, path);
    if (!key || index >= key->children.size())
        return false;
    *name = key->children[index]->name;
    return true;
}

bool Registry::SubKeyAt(RegRoot root, const std::wstring& path, std::size_t index, std::wstring* name) const
{
    const std::vector<std::wstring> names = SubKeys(root, path);
    if (index >= names.size())
        return false;
    *name = names[index];
    return true;
}

bool FileRegistry::Value(RegRoot root, const std::wstring& path, const std::wstring& name,
                         std::wstring* text) const
{
    const Key* key = Find(root, path);
    if (!key)
        return false;
    const auto found = key->valueIndex.find(Fold(name));
    if (found == key->valueIndex.end())
        return false;
    *text = key->values[found->second].second;
    return true;
}

std::shared_ptr<const Registry> CurrentRegistry()
{
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        if (g_installed)
            return g_installed;
    }
    const char* variable = std::getenv(kRegistryVariable);
    const std::string fileName = variable ? variable : "";
    // The stamp is taken before the file is read. If the file changes in between, the old stamp is
    // stored with the new content, and the next call sees a difference and parses again.
    const InputFileStamp stamp = StampInputFile(fileName);
    std::lock_guard<std::mutex> lock(g_registryMutex);
    // Parsing happens under the lock, so threads that arrive together share one parse.
    if (!g_parsed.registry || g_parsed.fileName != fileName || g_parsed.stamp != stamp) {
        g_parsed.fileName = fileName;
        g_parsed.stamp = stamp;
        g_parsed.registry = FileRegistry::Load(fileName);
    }
    return g_parsed.registry;
}

void SetRegistry(std::shared_ptr<const Registry> registry)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_installed = std::move(registry);
}

long RegOpenKey(RegRoot root, const std::wstring& subKey, RegKey* key)
{
    *key = RegKey();
    // The existence check and the opened key use this same snapshot, so a file change in between
    // can't separate them.
    std::shared_ptr<const Registry> source = CurrentRegistry();
    if (!source->KeyExists(root, subKey))
        return kRegFileNotFound;
    key->source = std::move(source);
    key->root = root;
    key->path = subKey;
    return kRegSuccess;
}

long RegEnumKey(const RegKey& key, std::uint32_t index, std::size_t nameUnits, std::wstring* name)
{
    if (!key.source)
        return kRegInvalidHandle;
    std::wstring found;
    if (!key.source->SubKeyAt(key.root, key.path, index, &found))
        return kRegNoMoreItems;
    // Equality is already too small because of the terminator: "abc" needs nameUnits of at least
    // 4. The output stays untouched.
    if (Utf16Units(found) >= nameUnits)
        return kRegMoreData;
    *name = std::move(found);
    return kRegSuccess;
}

long RegQueryString(const RegKey& key, const std::wstring& valueName, std::size_t bufferBytes,
                    std::wstring* text)
{
    if (!key.source)
        return kRegInvalidHandle;
    std::wstring value;
    if (!key.source->Value(key.root, key.path, valueName, &value))
        return kRegFileNotFound;
    // Sizes are in bytes of UTF-16: "abc" needs (3 + 1) * 2 = 8.
    if ((Utf16Units(value) + 1) * 2 > bufferBytes)
        return kRegMoreData;
    *text = value;
    return kRegSuccess;
}

void RegCloseKey(RegKey* key)
{
    *key = RegKey();
}

} // namespace platform
