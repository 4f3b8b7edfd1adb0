/*
 * Turns a secret into a text that can be kept in the settings file, and back. ProtectSecret first
 * asks the session bus whether a Secret Service is running and stores the secret there, returning
 * only "keyring:" plus its name. Failing that, it encrypts with AES-256-GCM under a 32-byte key
 * read from, or created in, SecretKeyFile(), and returns "aesgcm:" plus base64. UnprotectSecret
 * picks its path from that prefix. Only encryption creates the key file; decryption reads it and
 * gives up when it is missing. The process-wide flag set by SetSecretServiceAllowed is checked
 * before every Secret Service call.
 */
#include "platform/secret_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libsecret/secret.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <atomic>
#include <system_error>
#include <vector>

#include "platform/paths.h"
#include "platform/session_bus.h"

namespace lumen::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEncryptedPrefix = "aesgcm:";
constexpr std::string_view kKeyringPrefix = "keyring:";
constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;

std::atomic<bool> g_secret_service_allowed{true};

// --- Base64 (standard alphabet, padded) ---

std::string Base64Encode(const std::vector<unsigned char>& data) {
    // EVP_EncodeBlock writes 4 characters per started group of 3 bytes plus a terminating NUL,
    // hence the extra byte: 5 bytes reserve 9 here and give n = 8.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                            static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

bool Base64Decode(std::string_view text, std::vector<unsigned char>& out) {
    // Text whose length is not a multiple of 4 is rejected before decoding.
    if (text.size() % 4 != 0) return false;
    // Three bytes per four characters, plus one spare.
    out.assign(3 * text.size() / 4 + 1, 0);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) return false;
    size_t length = static_cast<size_t>(n);
    // EVP_DecodeBlock counts the padding bytes as data.
    if (!text.empty() && text.back() == '=') --length;
    // With the check above: 8 characters ending in "==" decode to 6 counted bytes, of which 4 are
    // data.
    if (text.size() >= 2 && text[text.size() - 2] == '=') --length;
    out.resize(length);
    return true;
}

// --- The per-user key file ---

bool ReadAll(int fd, unsigned char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // End of file before `size` bytes is a failure, so a truncated key file is never used as a
        // key.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) close(fd);
    }
};

// Reads the key, creating it (mode 0600, never readable by others) when `create` is set.
bool LoadKey(bool create, std::array<unsigned char, kKeyBytes>& key) {
    fs::path path = SecretKeyFile();
    // O_NOFOLLOW makes the open fail when the key path is a symbolic link.
    FileDescriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (file.fd >= 0) {
        struct stat info {};
        // A key is taken only from a regular file owned by the current user.
        if (fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid())
            return false;
        // Someone loosened the permissions: tighten them again rather than lose the key.
        if ((info.st_mode & 0077) != 0) fchmod(file.fd, 0600);
        return ReadAll(file.fd, key.data(), key.size());
    }
    // Decrypt passes false: a new key could not open anything stored earlier, so none is created.
    if (!create) return false;

    std::error_code ec;
    // Errors are ignored here; a folder that cannot be made shows up as mkstemp failing below.
    fs::create_directories(path.parent_path(), ec);
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return false;
    // Write a temporary file then link it into place, so a racing process never sees a short
    // key and whichever of two creators wins, both end up using the same key.
    std::string temp = (path.parent_path() / ".secret.key.XXXXXX").string();
    FileDescriptor out{mkstemp(temp.data())};
    if (out.fd < 0) return false;
    bool ok = fchmod(out.fd, 0600) == 0 &&
              write(out.fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
              fsync(out.fd) == 0;
    if (ok && link(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        // link() fails with EEXIST when another process put its key in place first; that key is
        // then read and used instead of this one.
        return errno == EEXIST && LoadKey(false, key);
    }
    // After a successful link the key stays reachable through `path`; only the temporary name is
    // removed.
    unlink(temp.c_str());
    return ok;
}

// --- AES-256-GCM; the stored form is base64(nonce | ciphertext | tag), with `name` as
// associated data so a value cannot be moved to another key. ---

struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

std::string Encrypt(std::string_view name, std::string_view plain) {
    std::array<unsigned char, kKeyBytes> key{};
    if (!LoadKey(true, key)) return {};
    // The layout is the 12-byte nonce, then the ciphertext (in GCM as long as the plain text),
    // then the 16-byte tag. A 39-byte secret gives 67 bytes, 92 base64 characters, and 99 with the
    // prefix.
    std::vector<unsigned char> blob(kNonceBytes + plain.size() + kTagBytes);
    // Each call draws a fresh random nonce into the blob's first bytes; it is the IV below.
    if (RAND_bytes(blob.data(), kNonceBytes) != 1) return {};

    CipherContext c;
    int len = 0;
    // The first update, with no output buffer, feeds `name` as associated data. For GCM the final
    // call writes nothing, but it must succeed before the tag can be read.
    bool ok =
        c.ctx != nullptr &&
        EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.data(), blob.data()) == 1 &&
        EVP_EncryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(name.data()),
                          static_cast<int>(name.size())) == 1 &&
        EVP_EncryptUpdate(c.ctx, blob.data() + kNonceBytes, &len,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(c.ctx, blob.data() + kNonceBytes + len, &len) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes,
                            blob.data() + kNonceBytes + plain.size()) == 1;
    // The stack copy of the key is wiped whether or not encryption succeeded.
    OPENSSL_cleanse(key.data(), key.size());
    return ok ? std::string(kEncryptedPrefix) + Base64Encode(blob) : std::string();
}

std::string Decrypt(std::string_view name, std::string_view encoded) {
    std::vector<unsigned char> blob;
    // Anything shorter than nonce plus tag (28 bytes) cannot be a stored value.
    if (!Base64Decode(encoded, blob) || blob.size() < kNonceBytes + kTagBytes) return {};
    std::array<unsigned char, kKeyBytes> key{};
    if (!LoadKey(false, key)) return {};

    size_t text_size = blob.size() - kNonceBytes - kTagBytes;
    std::string plain(text_size, '\0');
    CipherContext c;
    int len = 0;
    // The tag is set before the final call, which checks it. A different name, another key or any
    // changed byte makes that call fail, and an empty string is returned rather than partial text.
    bool ok =
        c.ctx != nullptr &&
        EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.data(), blob.data()) == 1 &&
        EVP_DecryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(name.data()),
                          static_cast<int>(name.size())) == 1 &&
        EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                          blob.data() + kNonceBytes, static_cast<int>(text_size)) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes,
                            blob.data() + kNonceBytes + text_size) == 1 &&
        EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &len) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    return ok ? plain : std::string();
}

// --- Secret Service ---

const SecretSchema* Schema() {
    // One string attribute, "name", identifies an item; the entry with a null name ends the
    // attribute list.
    static const SecretSchema kSchema = {
        "org.lumenplayer.Secret",
        SECRET_SCHEMA_NONE,
        {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &kSchema;
}

// Only a session bus on which a Secret Service is already running is asked: starting one by
// bus activation, or a bus that does not answer, must not hold up the program.
bool SecretServiceRunning() {
    if (!g_secret_service_allowed.load()) return false;
    // Asks the bus itself whether the well-known Secret Service name has an owner, waiting at most
    // 500 ms.
    const VariantPtr reply = CallSessionBus(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), 500);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply.get(), "(b)", &owned);
    return owned == TRUE;
}

std::string StoreInKeyring(std::string_view name, std::string_view plain) {
    std::string name_text(name);
    std::string secret(plain);
    GError* error = nullptr;
    // The label shown in keyring tools is "Lumenplayer " plus the name. An item with the same name
    // attribute in the collection is updated rather than duplicated.
    gboolean stored = secret_password_store_sync(
        Schema(), SECRET_COLLECTION_DEFAULT, ("Lumenplayer " + name_text).c_str(), secret.c_str(),
        nullptr, &error, "name", name_text.c_str(), nullptr);
    g_clear_error(&error);
    // Only the marker with the name is returned; the secret itself stays in the keyring.
    return stored ? std::string(kKeyringPrefix) + name_text : std::string();
}

std::string LookUpInKeyring(std::string_view name) {
    if (!SecretServiceRunning()) return {};
    std::string name_text(name);
    GError* error = nullptr;
    // Items are found by the name attribute alone.
    gchar* secret =
        secret_password_lookup_sync(Schema(), nullptr, &error, "name", name_text.c_str(), nullptr);
    g_clear_error(&error);
    if (secret == nullptr) return {};
    std::string result(secret);
    // A string from libsecret is released with secret_password_free after it has been copied.
    secret_password_free(secret);
    return result;
}

}  // namespace

fs::path SecretKeyFile() {
    return DataHome() / "Lumenplayer" / "secret.key";
}

void SetSecretServiceAllowed(bool allowed) {
    g_secret_service_allowed.store(allowed);
}

std::string ProtectSecret(std::string_view name, std::string_view plain) {
    // A keyring that is running but fails to store the item still leads to encryption.
    if (SecretServiceRunning()) {
        std::string stored = StoreInKeyring(name, plain);
        if (!stored.empty()) return stored;
    }
    return Encrypt(name, plain);
}

std::string UnprotectSecret(std::string_view name, std::string_view stored) {
    // substr stops at the end of the text, so values shorter than a prefix do not match.
    if (stored.substr(0, kEncryptedPrefix.size()) == kEncryptedPrefix)
        return Decrypt(name, stored.substr(kEncryptedPrefix.size()));
    if (stored.substr(0, kKeyringPrefix.size()) == kKeyringPrefix) return LookUpInKeyring(name);
    // Any text without one of the two prefixes is handed back unchanged.
    return std::string(stored);
}

}  // namespace lumen::platform
