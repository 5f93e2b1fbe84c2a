// A temporary file per fuzzing process for targets whose reader takes a path: each input
// replaces its contents, and the file is removed when the process ends. Beside it: a private
// folder for targets that need several files, and the words of an input cut at NUL octets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzzing {

// A private folder (0700) under /tmp named after the target, removed with what it holds when the
// process ends; the process ends when none can be made.
class CFuzzFolder
{
public:
    explicit CFuzzFolder(const char* name) : m_path(std::string("/tmp/zu-fuzz-") + name + "-XXXXXX")
    {
        if (!mkdtemp(m_path.data())) std::abort();
    }
    ~CFuzzFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CFuzzFolder(const CFuzzFolder&) = delete;
    CFuzzFolder& operator=(const CFuzzFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The input's words: the octets between NUL octets (an input without one is one word).
inline std::vector<std::string> WordsAtNul(const uint8_t* data, size_t size)
{
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back().push_back(static_cast<char>(data[i]));
    }
    return words;
}

class CFuzzInputFile
{
public:
    explicit CFuzzInputFile(const char* name) : m_path(std::string("/tmp/zu-fuzz-") + name + "-XXXXXX")
    {
        const int fd = mkstemp(m_path.data());
        if (fd >= 0)
            close(fd);
        else
            m_path.clear();
    }
    ~CFuzzInputFile()
    {
        if (!m_path.empty()) unlink(m_path.c_str());
    }
    CFuzzInputFile(const CFuzzInputFile&) = delete;
    CFuzzInputFile& operator=(const CFuzzInputFile&) = delete;

    // Writes the input as the whole file; false when there is no file to write.
    bool Write(const uint8_t* data, size_t size) const
    {
        if (m_path.empty()) return false;
        FILE* out = std::fopen(m_path.c_str(), "wb");
        if (!out) return false;
        const bool ok = std::fwrite(data, 1, size, out) == size;
        return std::fclose(out) == 0 && ok;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace fuzzing
