#pragma once
// A small tmpfs mounted over a folder, for the tests of a full or read-only disk (root only:
// mounted() says whether it could be, error() why not).
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace quirva::testing {

class SmallDisk {
public:
    // `size`: tmpfs's size option, "64k".
    SmallDisk(const std::filesystem::path& where, const std::string& size) : where_(where) {
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
        error_ = mounted_ ? "" : std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    // Fills what is left of the disk.
    void fill() const {
        std::ofstream out(where_ / "FILLER", std::ios::binary);
        std::string block(4096, 'f');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    void make_read_only() const {
        ::mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
    }

private:
    std::filesystem::path where_;
    bool mounted_ = false;
    std::string error_;
};

}  // namespace quirva::testing
