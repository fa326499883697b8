/*
 * Computes MD5 digests through an OpenSSL context that each object owns from construction to
 * destruction; ofBytes runs the whole cycle for one buffer.
 */
#include "util/md5.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "util/hex.h"

namespace wendlemark {

Md5::Md5() : ctx_(EVP_MD_CTX_new()) {
    if (ctx_ == nullptr || EVP_DigestInit_ex(ctx_, EVP_md5(), nullptr) != 1) {
        // A constructor that throws gets no destructor call, so the context is freed here; freeing
        // null does nothing.
        EVP_MD_CTX_free(ctx_);
        throw std::runtime_error("MD5 is not available");
    }
}

Md5::~Md5() {
    EVP_MD_CTX_free(ctx_);
}

void Md5::update(const void* data, std::size_t size) {
    if (size > 0)
        EVP_DigestUpdate(ctx_, data, size);
}

std::string Md5::finishHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx_, digest, &length);
    return toLowerHex(digest, length);
}

std::string Md5::ofBytes(const void* data, std::size_t size) {
    Md5 md5;
    md5.update(data, size);
    return md5.finishHex();
}

}  // namespace wendlemark
