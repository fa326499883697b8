#pragma once

#include <cstddef>
#include <string>

struct evp_md_ctx_st;

namespace wendlemark {

// Incremental MD5 on OpenSSL's EVP interface.
class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void update(const void* data, std::size_t size);
    // The digest as 32 lower-case hex digits. The object cannot be updated afterwards.
    std::string finishHex();

    static std::string ofBytes(const void* data, std::size_t size);

private:
    evp_md_ctx_st* ctx_;
};

}  // namespace wendlemark
