/*
 * Gives a test its own folder under /tmp for the life of one object, plus helpers that read and
 * write whole files as raw bytes and report missing paths without throwing.
 */
#pragma once
// A temporary folder of the test's own, removed with everything in it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

class TempDir
{
public:
    TempDir()
    {
        // mkdtemp overwrites the X's in place, so the template has to be a writable array.
        char pattern[] = "/tmp/zt-test-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        m_path = made ? made : "";
    }
    ~TempDir()
    {
        // The path is empty when mkdtemp failed, and then there is nothing to remove.
        if (!m_path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    // Two copies would each delete the same folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // Widens byte by byte, which is enough for the ASCII template.
    std::wstring wpath() const { return std::wstring(m_path.begin(), m_path.end()); }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool PathExists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

} // namespace testing_support
